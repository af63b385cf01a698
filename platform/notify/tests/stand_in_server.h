// A private session bus (dbus-daemon) and a stand-in notification server on it, for the tests
// of desktop notifications.
#pragma once

#include <gio/gio.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/testsupport.h"

namespace notify_test {

// A session bus of its own, started in `folder`; ended with the object. Address() is "" when
// dbus-daemon is missing or did not start.
class PrivateBus {
 public:
  // Runs dbus-daemon once and keeps what it prints: the address on the first line, the process
  // number on the second. An early return leaves address_ empty and pid_ at -1, so a caller tests
  // Address() before it uses the bus.
  explicit PrivateBus(const std::filesystem::path& folder) {
    if (std::system("command -v dbus-daemon >/dev/null 2>&1") != 0) return;
    const testsupport::CommandResult bus = testsupport::RunIn(
        folder, "dbus-daemon --session --fork --print-address=1 --print-pid=1");
    const size_t line = bus.out.find('\n');
    if (bus.code != 0 || line == std::string::npos) return;
    address_ = bus.out.substr(0, line);
    // Output of "ADDRESS\n4711\n" gives pid_ 4711; with no number after the line end atoi gives 0.
    pid_ = std::atoi(bus.out.c_str() + line + 1);
  }
  ~PrivateBus() {
    // The forked daemon outlives the command that started it, so it is ended here. The test
    // matters: kill takes 0 as the caller's process group and -1 as every process it may signal.
    if (pid_ > 0) kill(pid_, SIGTERM);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  const std::string& Address() const { return address_; }

 private:
  std::string address_;
  pid_t pid_ = -1;
};

// GDBus checks incoming calls against these types before OnCall sees them, so the inputs of Notify
// must stay in step with the format string that unpacks them there.
inline constexpr const char* kInterface = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
  </interface>
</node>)";

struct Shown {
  std::string app, summary, body;
  std::vector<std::string> actions;
};

// The server: owns org.freedesktop.Notifications on the bus, records what it is asked to show
// and can say that an action was chosen.
class StandInServer {
 public:
  // Starts the server's thread and waits up to ten seconds for the name. The outcome of the wait
  // is not reported, so a test asks Owned() first. The thread has its own copy of address, as the
  // caller's string may be gone once the wait runs out.
  StandInServer(const std::string& address, bool offers_actions) : actions_(offers_actions) {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    thread_ = std::thread([this, address] {
      // GDBus delivers the calls and OnName to the context that is the thread's default at
      // registration. Without this they would go to the global one, which loop_ does not run.
      g_main_context_push_thread_default(context_);
      bus_ = g_dbus_connection_new_for_address_sync(
          address.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
      GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterface, nullptr);
      static const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
      // Registered before the name is requested, so a client that finds the name also finds the
      // object.
      g_dbus_connection_register_object(bus_, "/org/freedesktop/Notifications",
                                        info->interfaces[0], &vtable, this, nullptr, nullptr);
      g_dbus_node_info_unref(info);
      const guint owner =
          g_bus_own_name_on_connection(bus_, "org.freedesktop.Notifications",
                                       G_BUS_NAME_OWNER_FLAGS_NONE, OnName, nullptr, this, nullptr);
      g_main_loop_run(loop_);
      g_bus_unown_name(owner);
      g_object_unref(bus_);
      g_main_context_pop_thread_default(context_);
    });
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, std::chrono::seconds(10), [this] { return owned_; });
  }
  ~StandInServer() {
    // The quit is queued in context_ and so runs inside the loop. Called directly, it could come
    // before g_main_loop_run and be lost, and the join would then wait forever.
    g_main_context_invoke(
        context_, [](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; },
        loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  bool Owned() {
    std::lock_guard lock(mutex_);
    return owned_;
  }
  std::vector<Shown> Notes() {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  // Broadcasts the signal from the caller's thread. `id` is the number OnCall answered with: 1 for
  // the first note.
  void ChooseAction(uint32_t id, const std::string& key) {
    g_dbus_connection_emit_signal(bus_, nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", "ActionInvoked",
                                  g_variant_new("(us)", id, key.c_str()), nullptr);
    // Emitting only queues the signal; the flush waits until it has been written out.
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  }

 private:
  static void OnName(GDBusConnection*, const gchar*, gpointer self) {
    auto* s = static_cast<StandInServer*>(self);
    std::lock_guard lock(s->mutex_);
    // Set under the lock the constructor waits with. bus_ was assigned earlier on this thread, so
    // whoever has seen owned_ true may use it.
    s->owned_ = true;
    s->ready_.notify_all();
  }
  static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                     const gchar* method, GVariant* parameters, GDBusMethodInvocation* call,
                     gpointer self) {
    auto* s = static_cast<StandInServer*>(self);
    if (std::string_view(method) == "GetCapabilities") {
      GVariantBuilder caps;
      g_variant_builder_init(&caps, G_VARIANT_TYPE("as"));
      g_variant_builder_add(&caps, "s", "body");
      if (s->actions_) g_variant_builder_add(&caps, "s", "actions");
      g_dbus_method_invocation_return_value(call, g_variant_new("(as)", &caps));
      return;
    }
    // kInterface declares two methods, so a call that gets this far is Notify.
    const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    guint32 replaces = 0;
    gint32 expire = 0;
    GVariantIter* actions = nullptr;
    GVariant* hints = nullptr;
    // The "&s" strings are borrowed from parameters and are copied into Shown; the iterator and
    // the hints are owned here and released below.
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body,
                  &actions, &hints, &expire);
    Shown shown{app, summary, body, {}};
    const gchar* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action)) shown.actions.emplace_back(action);
    g_variant_iter_free(actions);
    g_variant_unref(hints);
    // Held until the reply is made, so that the id is this note's place in shown_.
    std::lock_guard lock(s->mutex_);
    s->shown_.push_back(shown);
    g_dbus_method_invocation_return_value(call,
                                          g_variant_new("(u)", static_cast<guint32>(s->shown_.size())));
  }

  // Set before the thread starts and not changed after, so OnCall reads it without the lock.
  bool actions_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool owned_ = false;
  std::vector<Shown> shown_;
};

}  // namespace notify_test
