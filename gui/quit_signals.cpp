#include "gui/quit_signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <csignal>

namespace zorv {

void BlockQuitSignals(std::initializer_list<int> extra) {
  sigset_t quitSet;
  sigemptyset(&quitSet);
  sigaddset(&quitSet, SIGTERM);
  sigaddset(&quitSet, SIGINT);
  for (int signal : extra) sigaddset(&quitSet, signal);
  pthread_sigmask(SIG_BLOCK, &quitSet, nullptr);
}

void CallOnSignal(QObject* owner, int signal, std::function<void()> call) {
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  pthread_sigmask(SIG_BLOCK, &one, nullptr);
  const int fd = ::signalfd(-1, &one, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd < 0) return;
  auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, owner, [fd, call] {
    signalfd_siginfo info{};
    bool arrived = false;
    while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) arrived = true;
    if (arrived) call();
  });
  QObject::connect(notifier, &QObject::destroyed, [fd] { ::close(fd); });
}

void QuitOnSignals(QObject* owner, std::function<void()> quit) {
  BlockQuitSignals();
  CallOnSignal(owner, SIGTERM, quit);
  CallOnSignal(owner, SIGINT, quit);
  if (auto* app = qobject_cast<QGuiApplication*>(QGuiApplication::instance()))
    QObject::connect(app, &QGuiApplication::commitDataRequest, owner, [quit](QSessionManager&) { quit(); });
}

}  // namespace zorv
