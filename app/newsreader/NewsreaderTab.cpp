#include "app/newsreader/NewsreaderTab.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <system_error>

#include "app/newsreader/ArtikelModell.h"
#include "app/newsreader/GruppenModell.h"
#include "app/newsreader/TfrmNewsGroupPost.h"
#include "app/widgets/Steuerelemente.h"
#include "core/base/Logging.h"
#include "services/ArtikelAnzeige.h"
#include "services/Gruppenliste.h"

namespace zelvarin::app {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

QTreeView* neuerBaum(QWidget* eltern, const QString& name, const QString& beschreibung) {
  auto* b = new QTreeView(eltern);
  benennen(b, name, beschreibung);
  b->setSelectionBehavior(QAbstractItemView::SelectRows);
  b->setUniformRowHeights(true);
  b->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return b;
}

}  // namespace

NewsreaderTab::NewsreaderTab(QWidget* eltern)
    : QWidget(eltern),
      sitzung_(std::make_shared<services::NewsreaderSitzung>()),
      ids_(std::make_shared<services::MessageIdErzeuger>()) {
  auto* layout = new QHBoxLayout(this);
  auto* links = new QVBoxLayout;
  layout->addLayout(links, 1);
  anzahl_ = neuesLabel(this, "lblNewsReaderGruppen", "0 Gruppen");
  links->addWidget(anzahl_);
  server_ = new QComboBox(this);
  benennen(server_, "cboNewsServerAuswahl", "Newsserver");
  links->addWidget(server_);
  gruppen_ = neuerBaum(this, "lstNewsServerGroup", "Newsgroups");
  gruppen_->setRootIsDecorated(false);
  gruppenModell_ = new GruppenModell(this);
  filterModell_ = new QSortFilterProxyModel(this);
  filterModell_->setSourceModel(gruppenModell_);
  filterModell_->setFilterKeyColumn(0);
  filterModell_->setFilterCaseSensitivity(Qt::CaseSensitive);
  gruppen_->setModel(filterModell_);
  // The model sorts its own rows (faster than the proxy on big lists).
  gruppen_->header()->setSectionsClickable(true);
  gruppen_->header()->setSortIndicatorShown(true);
  gruppen_->header()->setSortIndicator(0, Qt::DescendingOrder);
  connect(gruppen_->header(), &QHeaderView::sortIndicatorChanged, this,
          [this](int spalte, Qt::SortOrder r) { gruppenModell_->sort(spalte, r); });
  links->addWidget(gruppen_, 1);
  auto* filterZeile = new QHBoxLayout;
  filter_ = neuesFeld(this, "cboNewsServerAuswahlFilter", "Filter");
  filterKnopf_ = neuerKnopf(this, "cmdNewsServerAuswahlFilter", "Filtern", "Die Auswahl eingrenzen");
  filterZeile->addWidget(filter_, 1);
  filterZeile->addWidget(filterKnopf_);
  links->addLayout(filterZeile);

  auto* rechts = new QVBoxLayout;
  layout->addLayout(rechts, 2);
  seiten_ = new QTabWidget(this);
  benennen(seiten_, "pgcNewsPost", "Gruppe");
  artikel_ = neuerBaum(this, "txtNewsPost", "Nachrichten");
  artikelModell_ = new ArtikelModell(this);
  artikel_->setModel(artikelModell_);
  seiten_->addTab(artikel_, QString());
  rechts->addWidget(seiten_, 1);
  text_ = new QTextBrowser(this);
  benennen(text_, "txtNewsPostText", "Nachricht");
  text_->setOpenLinks(false);
  rechts->addWidget(text_, 1);
  fortschritt_ = new QProgressBar(this);
  benennen(fortschritt_, "prbNewsReader", "Fortschritt");
  fortschritt_->setRange(0, 1);
  fortschritt_->setValue(0);
  rechts->addWidget(fortschritt_);
  auto* leiste = new QToolBar(this);
  neu_ = neuerKnopf(this, "cmdNewsreaderNeuesPost", "Neu", "Eine neue Nachricht posten");
  antworten_ = neuerKnopf(this, "cmdNewsreaderPostAntworten", "Antworten", "Auf eine vorhandene Nachricht antworten");
  nochmal_ = neuerKnopf(this, "ToolButton7", "Anzeigen", "Zuletzt geladene Nachricht anzeigen");
  for (auto* k : {neu_, antworten_, nochmal_}) leiste->addWidget(k);
  rechts->addWidget(leiste);

  connect(server_, &QComboBox::activated, this, &NewsreaderTab::cboNewsServerAuswahlChange);
  connect(filterKnopf_, &QToolButton::clicked, this, &NewsreaderTab::cmdNewsServerAuswahlFilterClick);
  connect(gruppen_, &QTreeView::doubleClicked, this, &NewsreaderTab::lstNewsServerGroupDblClick);
  connect(artikel_, &QTreeView::clicked, this, &NewsreaderTab::txtNewsPostClick);
  connect(neu_, &QToolButton::clicked, this, &NewsreaderTab::cmdNewsreaderNeuesPostClick);
  connect(antworten_, &QToolButton::clicked, this, &NewsreaderTab::cmdNewsreaderPostAntwortenClick);
  connect(nochmal_, &QToolButton::clicked, this, &NewsreaderTab::ToolButton7Click);
  privat_ = services::PrivatenOrdnerAnlegen();
}

NewsreaderTab::~NewsreaderTab() {
  sitzung_->Abbrechen();
  if (laeufer_.joinable()) laeufer_.join();
  std::error_code ec;
  if (!privat_.empty()) std::filesystem::remove_all(privat_, ec);
}

void NewsreaderTab::setUmgebung(NewsreaderUmgebung umgebung) {
  umgebung_ = std::move(umgebung);
  if (!umgebung_.frage)
    umgebung_.frage = [this](const QString& t) {
      return QMessageBox::question(this, "Frage", t, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
  if (!umgebung_.warnung) umgebung_.warnung = [this](const QString& t) { QMessageBox::warning(this, "Warnung", t); };
  if (!umgebung_.information)
    umgebung_.information = [this](const QString& t) { QMessageBox::information(this, "Information", t); };
  if (!umgebung_.dialogZeigen) umgebung_.dialogZeigen = [](TfrmNewsGroupPost& d) { d.exec(); };
}

void NewsreaderTab::imHintergrund(std::function<std::function<void()>()> arbeit) {
  if (laeufer_.joinable()) laeufer_.join();
  QPointer<NewsreaderTab> selbst(this);
  laeufer_ = std::thread([arbeit = std::move(arbeit), selbst]() mutable {
    std::function<void()> fertig = arbeit();
    QMetaObject::invokeMethod(
        qApp,
        [selbst, fertig = std::move(fertig)] {
          if (!selbst) return;
          fertig();
          emit selbst->operationBeendet();
        },
        Qt::QueuedConnection);
  });
}

void NewsreaderTab::sperren(bool gesperrt) {
  beschaeftigt_ = gesperrt;
  for (QWidget* w : std::initializer_list<QWidget*>{server_, gruppen_, artikel_, text_, filter_, filterKnopf_, neu_,
                                                    antworten_})
    w->setEnabled(!gesperrt);
  fortschritt_->setRange(0, gesperrt ? 0 : 1);  // busy while the worker runs
}

void NewsreaderTab::melden(const std::string& text) {
  core::StatusMelden(text);
  core::StatusMelden("");
}

void NewsreaderTab::verbindungsFehler() {
  melden(services::NewsreaderKeineVerbindung);
  umgebung_.warnung(QString::fromUtf8(services::NewsreaderKeineVerbindung));
}

std::optional<std::filesystem::path> NewsreaderTab::cacheDatei() const {
  return services::GruppenCacheDatei(umgebung_.ordner, server_->currentText().toStdString());
}

services::NewsreaderServer NewsreaderTab::serverDaten(const services::NewsServer& s) const {
  services::NewsreaderServer d;
  d.host = s.server;
  d.benutzer = s.username;
  d.passwort = s.passwort;
  d.port = umgebung_.port;
  d.tlsKontext = umgebung_.tlsKontext;
  return d;
}

void NewsreaderTab::cboNewsServerAuswahlChange(int index) {
  if (index < 0 || !umgebung_.serverLesen) return;
  filter_->clear();
  filterModell_->setFilterFixedString(QString());
  const auto datei = cacheDatei();
  std::error_code ec;
  const bool vorhanden = datei && std::filesystem::is_regular_file(*datei, ec);
  const bool ausCache =
      vorhanden && umgebung_.frage("Es ist eine Gruppeliste im Cache Verzeichnis vorhanden. Möchten Sie diese "
                                   "Gruppenliste laden ?");
  sperren(true);
  // The row (and its password from the keyring) is read on the worker.
  imHintergrund([this, index, lesen = umgebung_.serverLesen, sitzung = sitzung_, ausCache,
                 datei]() -> std::function<void()> {
    auto row = lesen(index);
    if (row) sitzung->setServer(serverDaten(*row));
    return [this, row, ausCache, datei] {
      gewaehlt_ = row;
      sperren(false);
      if (!row) return;
      if (ausCache) {
        GruppenlisteLaden(*datei);
      } else {
        GruppenlisteAbrufen();
      }
    };
  });
}

void NewsreaderTab::GruppenZeigen(std::vector<services::TServerData> gruppen) {
  artikelModell_->setzen({});
  gruppenModell_->setzen(std::move(gruppen));
  anzahl_->setText(QString::number(filterModell_->rowCount()) + " Gruppen");
}

void NewsreaderTab::GruppenlisteLaden(const std::filesystem::path& datei) {
  sperren(true);
  const int spalte = gruppen_->header()->sortIndicatorSection();
  const Qt::SortOrder reihenfolge = gruppen_->header()->sortIndicatorOrder();
  imHintergrund([this, datei, spalte, reihenfolge]() -> std::function<void()> {
    auto gruppen = services::GruppenlisteLaden(datei);
    if (gruppen) GruppenModell::sortieren(*gruppen, spalte, reihenfolge);
    return [this, gruppen = std::move(gruppen)]() mutable {
      if (gruppen) {
        GruppenZeigen(std::move(*gruppen));
      } else {
        melden("(Newsreader) Die Gruppenliste im Cache Verzeichnis ist beschädigt und wird neu abgerufen.");
      }
      sperren(false);
      if (!gruppen) GruppenlisteAbrufen();
    };
  });
}

void NewsreaderTab::GruppenlisteAbrufen() {
  sperren(true);
  const auto datei = cacheDatei();
  const int spalte = gruppen_->header()->sortIndicatorSection();
  const Qt::SortOrder reihenfolge = gruppen_->header()->sortIndicatorOrder();
  imHintergrund([this, sitzung = sitzung_, datei, spalte, reihenfolge]() -> std::function<void()> {
    auto a = sitzung->GruppenlisteAbrufen({});
    std::string fehler;
    bool gespeichert = true;
    if (a.ergebnis == services::NewsErgebnis::Ok) {
      if (datei) gespeichert = services::GruppenlisteSpeichern(*datei, a.wert, &fehler);
      GruppenModell::sortieren(a.wert, spalte, reihenfolge);
    }
    return [this, a = std::move(a), gespeichert, fehler]() mutable {
      if (a.ergebnis == services::NewsErgebnis::KeineVerbindung) {
        verbindungsFehler();
      } else if (a.ergebnis == services::NewsErgebnis::Ok) {
        GruppenZeigen(std::move(a.wert));
        if (!gespeichert) melden("(Newsreader) Die Gruppenliste konnte nicht gespeichert werden: " + fehler);
      } else {
        verbindungsFehler();
      }
      sperren(false);
    };
  });
}

void NewsreaderTab::cmdNewsServerAuswahlFilterClick() {
  if (gruppenModell_->rowCount() > 0) {
    filterModell_->setFilterFixedString(filter_->text());
    anzahl_->setText(QString::number(filterModell_->rowCount()) + " Gruppen");
  }
  if (filterModell_->rowCount() == 0)
    umgebung_.information(
        "Es ist keine Gruppenliste von einem Server ausgelesen worden. Bitte erst Gruppenliste laden.");
}

void NewsreaderTab::lstNewsServerGroupDblClick() {
  const QModelIndex i = filterModell_->mapToSource(gruppen_->currentIndex());
  if (!i.isValid()) return;
  const std::string gruppe = gruppenModell_->gruppen()[static_cast<std::size_t>(i.row())].FGruppe;
  seiten_->setTabText(0, qs(gruppe));
  sperren(true);
  text_->clear();
  imHintergrund([this, sitzung = sitzung_, gruppe]() -> std::function<void()> {
    auto a = sitzung->ArtikelListeLaden(gruppe);
    return [this, a = std::move(a)]() mutable {
      if (a.ergebnis == services::NewsErgebnis::KeineVerbindung) verbindungsFehler();
      if (a.ergebnis == services::NewsErgebnis::Ok) artikelModell_->setzen(std::move(a.wert));
      sperren(false);
    };
  });
}

void NewsreaderTab::txtNewsPostClick() {
  const services::TTreeData* d = artikelModell_->datenVon(artikel_->currentIndex());
  if (!d) return;
  const std::string gruppe = seiten_->tabText(0).toStdString();
  const std::int64_t nummer = std::stoll(d->FIndex);
  sperren(true);
  imHintergrund([this, sitzung = sitzung_, gruppe, nummer, ordner = privat_]() -> std::function<void()> {
    auto a = sitzung->ArtikelLaden(gruppe, nummer);
    services::ArtikelAnsicht ansicht;
    if (a.ergebnis == services::NewsErgebnis::Ok) ansicht = services::ArtikelAnzeigen(a.wert, ordner);
    return [this, a = std::move(a), ansicht = std::move(ansicht)] {
      if (a.ergebnis == services::NewsErgebnis::KeineVerbindung) verbindungsFehler();
      if (a.ergebnis == services::NewsErgebnis::Ok) {
        letzterArtikel_ = a.wert;
        ansichtZeigen(ansicht);
      }
      sperren(false);
    };
  });
}

void NewsreaderTab::ansichtZeigen(const services::ArtikelAnsicht& ansicht) {
  text_->clear();
  if (ansicht.textZeigen) text_->setPlainText(qs(ansicht.text));
  for (const auto& m : ansicht.meldungen) melden(m);
  if (ansicht.bildName.empty()) return;
  QImage bild = QImage::fromData(QByteArray::fromStdString(ansicht.bildDaten));
  if (bild.isNull()) {
    melden("(Newsreader) Bild konnte nicht angezeigt werden !");
    return;
  }
  QTextCursor c(text_->document());
  c.movePosition(QTextCursor::End);
  c.insertBlock();
  c.insertImage(bild);
}

void NewsreaderTab::ToolButton7Click() {
  if (!letzterArtikel_) return;
  sperren(true);
  imHintergrund([this, artikel = *letzterArtikel_, ordner = privat_]() -> std::function<void()> {
    auto ansicht = services::ArtikelAnzeigen(artikel, ordner);
    return [this, ansicht = std::move(ansicht)] {
      ansichtZeigen(ansicht);
      sperren(false);
    };
  });
}

void NewsreaderTab::cmdNewsreaderNeuesPostClick() {
  if (seiten_->tabText(0).isEmpty()) {
    umgebung_.information("Sie müssen erst eine Gruppe auswählen in der Sie schreiben möchten.");
    return;
  }
  postDialog(false, QString(), QString());
}

void NewsreaderTab::cmdNewsreaderPostAntwortenClick() {
  if (!artikelModell_->datenVon(artikel_->currentIndex()) || !letzterArtikel_) {
    umgebung_.information("Sie müssen erst einen Artikel auswählen auf den Sie antworten möchten.");
    return;
  }
  QString text = "\n";
  for (const auto& z : letzterArtikel_->Body()) text += "> " + qs(z) + "\n";
  text.chop(1);
  postDialog(true, "Re: " + qs(letzterArtikel_->Subject()), text);
}

void NewsreaderTab::postDialog(bool antwort, const QString& betreff, const QString& text) {
  TfrmNewsGroupPost dialog(this, antwort, betreff, text);
  dialog.posten = [this, &dialog, antwort](const QString& b, const QString& t) { Posten(dialog, antwort, b, t); };
  umgebung_.dialogZeigen(dialog);
  // The dialog goes with this scope: no result may reach it afterwards.
  if (laeufer_.joinable()) laeufer_.join();
}

void NewsreaderTab::Posten(TfrmNewsGroupPost& dialog, bool antwort, const QString& betreff, const QString& text) {
  services::PostDaten d;
  if (gewaehlt_) {
    d.name = gewaehlt_->name;
    d.email = gewaehlt_->email;
  }
  d.gruppe = seiten_->tabText(0).toStdString();
  d.betreff = betreff.toStdString();
  d.text = text.toStdString();
  d.antwort = antwort;
  if (antwort && letzterArtikel_) d.references = services::AntwortReferences(letzterArtikel_->References(), letzterArtikel_->MessageId());
  const auto jetzt = std::chrono::system_clock::now();
  const std::string host = umgebung_.nachrichtenHost ? umgebung_.nachrichtenHost().toStdString() : std::string();
  const std::string artikel = services::ArtikelBauen(d, ids_->MessageIdErzeugen(host, jetzt), services::RfcDatum(jetzt));
  sperren(true);
  QPointer<TfrmNewsGroupPost> ziel(&dialog);
  imHintergrund([this, sitzung = sitzung_, artikel, ziel]() -> std::function<void()> {
    auto a = sitzung->Posten(artikel);
    return [this, a, ziel] {
      if (a.ergebnis == services::NewsErgebnis::KeineVerbindung) verbindungsFehler();
      if (a.ergebnis == services::NewsErgebnis::Fehler) melden(a.meldung);
      sperren(false);
      if (ziel) ziel->postenBeendet(a.ergebnis == services::NewsErgebnis::Ok);
    };
  });
}

}  // namespace zelvarin::app
