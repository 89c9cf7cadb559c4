#include "app/protocol/ProtokollTab.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/Steuerelemente.h"
#include "core/Oberflaeche.h"

namespace zelvarin::app {

ProtokollTab::ProtokollTab(QWidget* eltern) : QWidget(eltern) {
  auto* layout = new QVBoxLayout(this);
  auto* leiste = new QHBoxLayout;
  layout->addLayout(leiste);
  auto* speichern = neuerKnopf(this, "cmdLogSpeichern", "Log speichern", "Das angezeigte Protokoll speichern");
  auto* tracert = neuerKnopf(this, "cmdLogTracert", "Trace Route", "Trace Route zum Newsserver");
  for (auto* k : {speichern, tracert}) {
    k->setEnabled(false);
    leiste->addWidget(k);
  }
  connect(speichern, &QToolButton::clicked, this, [this] { meldeNochNichtVorhanden(this, "Das Speichern des Protokolls"); });
  connect(tracert, &QToolButton::clicked, this, [this] { meldeNochNichtVorhanden(this, "Die Trace Route"); });
  leiste->addStretch();

  auto* seiten = new QTabWidget(this);
  benennen(seiten, "pgcProtokoll", "Protokolle");
  layout->addWidget(seiten, 1);
  memos_[core::kHauptLog] = neuesMemo(seiten, "txtLog", "Hauptprotokoll");
  memos_[core::kFehlerLog] = neuesMemo(seiten, "txtAusgabeFehler", "Fehlerprotokoll");
  seiten->addTab(memos_[core::kHauptLog], "Hauptprotokoll");
  seiten->addTab(memos_[core::kFehlerLog], "Fehlerprotokoll");
  for (int n = 1; n <= 20; ++n) {
    memos_[n] = neuesMemo(seiten, "txtAusgabeLeitung" + QString::number(n), "Leitung " + QString::number(n));
    seiten->addTab(memos_[n], "Leitung " + QString::number(n));
  }
  for (auto* m : memos_)
    if (m) m->setEnabled(false);
}

QPlainTextEdit* ProtokollTab::memo(int nummer) const {
  if (nummer < 1 || nummer >= static_cast<int>(memos_.size())) return nullptr;
  return memos_[nummer];
}

}  // namespace zelvarin::app
