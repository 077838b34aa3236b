#include "gui/quit_signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <csignal>

namespace zorv {

namespace {

sigset_t QuitSignals() {
  sigset_t quitSet;
  sigemptyset(&quitSet);
  sigaddset(&quitSet, SIGTERM);
  sigaddset(&quitSet, SIGINT);
  return quitSet;
}

}  // namespace

void BlockQuitSignals() {
  const sigset_t quitSet = QuitSignals();
  pthread_sigmask(SIG_BLOCK, &quitSet, nullptr);
}

void QuitOnSignals(QObject* owner, std::function<void()> quit) {
  BlockQuitSignals();
  const sigset_t quitSet = QuitSignals();
  const int fd = ::signalfd(-1, &quitSet, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd >= 0) {
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [fd, quit] {
      signalfd_siginfo info{};
      while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      }
      quit();
    });
    QObject::connect(notifier, &QObject::destroyed, [fd] { ::close(fd); });
  }
  if (auto* app = qobject_cast<QGuiApplication*>(QGuiApplication::instance()))
    QObject::connect(app, &QGuiApplication::commitDataRequest, owner, [quit](QSessionManager&) { quit(); });
}

}  // namespace zorv
