/*
 * Shows a fixed splash and decides in one place when it may go. The timer and
 * `SetInitializationDone` both merely call `close`, and `closeEvent` refuses until both conditions
 * hold, so their order does not matter. The hand-over to the updater is static and needs no
 * splash.
 */
#include "app/shell/TfrmSplash.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>

#include "platform/registry.h"
#include "platform/system.h"

namespace zelvarin::app {

TfrmSplash::TfrmSplash(QWidget* eltern) : QWidget(eltern, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("frmSplash");
  setAccessibleName("Zelvarin");
  // An accepted close deletes the widget, so it must be created with `new` and its pointer not
  // used afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(457, 340);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bild = new QLabel(QStringLiteral("<h1>Zelvarin</h1><p>Version 1.2.0.3</p>"), this);
  bild->setObjectName("imgSplash");
  bild->setAlignment(Qt::AlignCenter);
  bild->setStyleSheet("background:#203a60; color:white;");
  layout->addWidget(bild);
  if (auto* schirm = QGuiApplication::primaryScreen()) move(schirm->geometry().center() - rect().center());
  tmrSplash_ = new QTimer(this);
  tmrSplash_->setObjectName("tmrSplash");
  tmrSplash_->setSingleShot(true);
  tmrSplash_->setTimerType(Qt::PreciseTimer);  // at least the 3 s, never early
  tmrSplash_->setInterval(3000);
  connect(tmrSplash_, &QTimer::timeout, this, [this] {
    tmrSplash_->stop();
    close();
  });
  tmrSplash_->start();
}

void TfrmSplash::SetInitializationDone(bool wert) {
  fertig_ = wert;
  close();
}

void TfrmSplash::closeEvent(QCloseEvent* e) {
  // Done after 1 s: that close is refused and the timer closes at 3 s. Done after 5 s: the timer's
  // close is refused and the later call closes.
  if (tmrSplash_->isActive() || !fertig_) e->ignore();
  else e->accept();
}

void TfrmSplash::Uebergabe() {
  if (platform::RegLesen(platform::kSchluesselUpdate, "FInstZelv", "") != "0") return;
  const auto updater = platform::programmOrdner() / "Updater";
  QProcess::startDetached(QString::fromStdString(updater.string()), {QStringLiteral("TinyZelv")});
  QThread::msleep(2000);
  // Ends the process at once, without returning to the caller or destroying its local objects.
  std::exit(0);
}

}  // namespace zelvarin::app
