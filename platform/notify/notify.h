// Desktop notifications: org.freedesktop.Notifications on the session bus (GDBus), sent from a
// thread of its own so that a slow or missing server never holds the program up. A note with a
// folder offers an action that opens it (xdg-open, started from an argument vector) where the
// server offers actions. Only the window front end links this module.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/machine/frontend.h"

namespace pc {

class DesktopNotifier {
 public:
  // `timeout_ms` bounds each call to the server; a server that does not answer in time is
  // taken as none.
  explicit DesktopNotifier(uint32_t timeout_ms = 1000);
  // Sends what is queued (each call bounded by the timeout), then lets go of the bus.
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Returns at once.
  void Send(const DesktopNote& note);
  // Waits until every note sent before has reached the server or was given up; true when all
  // reached it.
  bool Flush();

  struct Impl;  // what the notifier's thread works on

 private:
  std::shared_ptr<Impl> impl_;
  std::thread thread_;
};

}  // namespace pc
