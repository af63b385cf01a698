/*
 * Shows desktop notes over the session bus and opens a note's folder when the user picks its
 * action. The constructor starts a thread that runs a GLib main loop; Send passes a job to that
 * loop's context, where RunJob calls Show and counts the outcome. Show connects on first use, asks
 * the server to show the note and keeps the folder under the id it returns, which OnSignal later
 * looks up. Flush waits on the counters, and the destructor asks the loop to quit and waits a
 * limited time for the thread.
 */
#include "platform/notify/notify.h"

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

namespace pc {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kOpenAction = "open";

// The session bus's address, or "" when there is none. Never the autolaunch address: that
// would start a bus of its own.
std::string SessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
    return address;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
    std::error_code ec;
    // With the error code, a path that cannot be examined counts as absent instead of throwing.
    if (std::filesystem::exists(socket, ec)) return "unix:path=" + socket.string();
  }
  return "";
}

}  // namespace

// The state the notifier's thread works on; it outlives the notifier when a call hangs.
struct DesktopNotifier::Impl {
  // Limits each call to the server on its own, not a whole note.
  uint32_t timeout_ms = 1000;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;

  // The thread's own.
  GDBusConnection* bus = nullptr;
  // Set before the attempt, so a failed connection is not tried again and later notes fail at
  // once.
  bool connected_once = false;
  guint subscription = 0;
  std::map<uint32_t, std::string> folders;  // a shown note's folder, by its id

  std::mutex mutex;
  std::condition_variable changed;
  // Totals since construction, guarded by the mutex: reached never exceeds handled, and handled
  // never exceeds sent.
  uint64_t sent = 0, handled = 0, reached = 0;
  bool ended = false;

  ~Impl() {
    if (loop) g_main_loop_unref(loop);
    if (context) g_main_context_unref(context);
  }

  void Run() {
    // GDBus delivers signals to the context that is the thread's default at the time of
    // subscribing.
    g_main_context_push_thread_default(context);
    g_main_loop_run(loop);
    // The subscription holds a bare pointer to this object, so it goes before the connection is
    // released.
    if (bus && subscription) g_dbus_connection_signal_unsubscribe(bus, subscription);
    if (bus) g_object_unref(bus);
    bus = nullptr;
    g_main_context_pop_thread_default(context);
    std::lock_guard lock(mutex);
    ended = true;
    changed.notify_all();
  }

  bool Connect() {
    if (connected_once) return bus != nullptr;
    connected_once = true;
    const std::string address = SessionBusAddress();
    if (address.empty()) return false;
    GError* error = nullptr;
    // A message bus expects a client to authenticate and introduce itself before other calls; the
    // two flags make GLib do both.
    bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
      g_clear_error(&error);
      return false;
    }
    // The loss of the bus must not end the whole program.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    subscription = g_dbus_connection_signal_subscribe(
        bus, kService, kService, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnSignal,
        this, nullptr);
    return true;
  }

  // Calls a method of the server; the reply, or nullptr when none came in time.
  GVariant* Call(const char* method, GVariant* parameters, const char* reply_type) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kService, kPath, kService, method, parameters, G_VARIANT_TYPE(reply_type),
        G_DBUS_CALL_FLAGS_NONE, static_cast<int>(timeout_ms), nullptr, &error);
    g_clear_error(&error);
    return reply;
  }

  bool OffersActions() {
    GVariant* reply = Call("GetCapabilities", nullptr, "(as)");
    if (!reply) return false;
    bool actions = false;
    GVariantIter* capabilities = nullptr;
    g_variant_get(reply, "(as)", &capabilities);
    const gchar* capability = nullptr;
    // The "&s" format lends a string that belongs to the reply, so the reply is released only
    // after the loop.
    while (g_variant_iter_next(capabilities, "&s", &capability))
      actions = actions || std::string_view(capability) == "actions";
    g_variant_iter_free(capabilities);
    g_variant_unref(reply);
    return actions;
  }

  bool Show(const DesktopNote& note) {
    if (!Connect()) return false;
    // The server is asked only when there is a folder to open, which makes two calls for such a
    // note and one for others.
    const bool with_action = !note.folder.empty() && OffersActions();
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    if (with_action) {
      // The list alternates keys and labels: "default", label, "open", label. The first key stands
      // for a click on the note itself.
      for (const char* key : {"default", kOpenAction}) {
        g_variant_builder_add(&actions, "s", key);
        g_variant_builder_add(&actions, "s", note.open_label.c_str());
      }
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    if (!note.desktop_entry.empty())
      g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                            g_variant_new_string(note.desktop_entry.c_str()));
    // The 0 asks for a new note instead of replacing one, and -1 leaves the display time to the
    // server. The call takes over both builders' contents.
    GVariant* reply =
        Call("Notify",
             g_variant_new("(susssasa{sv}i)", note.app_name.c_str(), 0u, "", note.summary.c_str(),
                           note.body.c_str(), &actions, &hints, -1),
             "(u)");
    if (!reply) return false;
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    if (with_action) folders[id] = note.folder;
    return true;
  }

  static void OnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* signal, GVariant* parameters, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    const std::string_view name(signal);
    // The type is checked first because g_variant_get requires a value that matches its format.
    if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      guint32 id = 0;
      const gchar* key = nullptr;
      g_variant_get(parameters, "(u&s)", &id, &key);
      const auto it = impl->folders.find(id);
      if (it == impl->folders.end()) return;
      const std::string_view action(key);
      if (action == kOpenAction || action == "default") OpenFolder(it->second);
    } else if (name == "NotificationClosed" &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
      guint32 id = 0, reason = 0;
      g_variant_get(parameters, "(uu)", &id, &reason);
      // A closed note can no longer be clicked, and its id must not lead to an old folder.
      impl->folders.erase(id);
    }
  }

  // xdg-open FOLDER, from an argument vector; glib reaps it.
  static void OpenFolder(const std::string& folder) {
    std::string program = "xdg-open";
    // The argument vector needs writable strings, hence the copies.
    std::string path = folder;
    gchar* argv[] = {program.data(), path.data(), nullptr};
    GError* error = nullptr;
    g_spawn_async(nullptr, argv, nullptr,
                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                           G_SPAWN_STDERR_TO_DEV_NULL),
                  nullptr, nullptr, nullptr, &error);
    g_clear_error(&error);
  }
};

namespace {

struct Job {
  std::shared_ptr<DesktopNotifier::Impl> impl;
  DesktopNote note;
};

gboolean RunJob(gpointer data) {
  Job& job = *static_cast<Job*>(data);
  // Runs without the lock, since a call may take the full timeout and Send needs the mutex.
  const bool reached = job.impl->Show(job.note);
  std::lock_guard lock(job.impl->mutex);
  ++job.impl->handled;
  job.impl->reached += reached ? 1 : 0;
  job.impl->changed.notify_all();
  return G_SOURCE_REMOVE;
}

gboolean Quit(gpointer data) {
  g_main_loop_quit(static_cast<GMainLoop*>(data));
  return G_SOURCE_REMOVE;
}

}  // namespace

DesktopNotifier::DesktopNotifier(uint32_t timeout_ms) : impl_(std::make_shared<Impl>()) {
  impl_->timeout_ms = timeout_ms;
  impl_->context = g_main_context_new();
  impl_->loop = g_main_loop_new(impl_->context, FALSE);
  // The thread holds its own share of the state, so a detached thread can go on using it.
  thread_ = std::thread([impl = impl_] { impl->Run(); });
}

DesktopNotifier::~DesktopNotifier() {
  g_main_context_invoke(impl_->context, Quit, impl_->loop);
  // Each queued note takes two calls at most; a thread stuck longer is left to end by itself.
  std::unique_lock lock(impl_->mutex);
  // The extra 1 leaves time even when no note is waiting: at 1000 ms, none gives 3 seconds and two
  // give 9.
  const uint64_t waiting = impl_->sent - impl_->handled + 1;
  const bool ended = impl_->changed.wait_for(
      lock, std::chrono::milliseconds(3 * impl_->timeout_ms * waiting),
      [this] { return impl_->ended; });
  lock.unlock();
  if (ended)
    thread_.join();
  else
    thread_.detach();
}

void DesktopNotifier::Send(const DesktopNote& note) {
  {
    std::lock_guard lock(impl_->mutex);
    // Counted before the job is handed over, so that a Flush after Send includes this note.
    ++impl_->sent;
  }
  g_main_context_invoke_full(
      impl_->context, G_PRIORITY_DEFAULT, RunJob, new Job{impl_, note},
      [](gpointer job) { delete static_cast<Job*>(job); });
}

bool DesktopNotifier::Flush() {
  std::unique_lock lock(impl_->mutex);
  // Fixed on entry, so notes sent during the wait do not prolong it.
  const uint64_t target = impl_->sent;
  impl_->changed.wait(lock, [&] { return impl_->handled >= target; });
  // Compares totals, so after one note that failed the answer stays false.
  return impl_->reached == impl_->handled;
}

}  // namespace pc
