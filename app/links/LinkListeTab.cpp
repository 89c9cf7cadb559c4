#include "app/links/LinkListeTab.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/browser/BrowserTab.h"
#include "app/shell/Shellhelfer.h"
#include "app/widgets/EnterFilter.h"
#include "app/widgets/Steuerelemente.h"
#include "core/base/Logging.h"
#include "platform/system.h"
#include "services/LinkListe.h"

namespace zelvarin::app {
namespace {

using namespace std::chrono_literals;

// The five groups top to bottom: control name and category.
constexpr std::pair<const char*, const char*> kGruppen[] = {{"JvXPBar5", "Favoriten"},
                                                           {"JvXPBar1", "Indexing"},
                                                           {"JvXPBar2", "Infoseiten"},
                                                           {"JvXPBar3", "Foren"},
                                                           {"JvXPBar4", "Suchmaschine"}};

// Status texts and boxes of the worker, on the worker's thread.
class Bericht : public services::PoolRueckmeldung {
 public:
  explicit Bericht(std::vector<std::string>& meldungen) : meldungen_(meldungen) {}
  void status(const std::string& text) override { core::StatusMelden(text); }
  void meldung(const std::string& text) override { meldungen_.push_back(text); }

 private:
  std::vector<std::string>& meldungen_;
};

}  // namespace

LinkListeTab::LinkListeTab(QWidget* eltern) : QWidget(eltern) {
  const QString funktion = QStringLiteral("Die Link Liste");
  const auto daten = platform::datenOrdner() / "Zelvarin";
  favoritenDatei = daten / "Daten" / "Favoriten.txt";
  favoritenAlt = daten / "Favoriten.txt";
  information = [this](const QString& t) { QMessageBox::information(this, "Zelvarin", t); };
  oeffnen = [this](const QString& a) { return browser_->laden(a); };

  auto* layout = new QHBoxLayout(this);
  JvXPContainer1_ = new QWidget(this);
  benennen(JvXPContainer1_, "JvXPContainer1", "Link Liste");
  auto* seitenLayout = new QVBoxLayout(JvXPContainer1_);
  auto* werkzeuge = new QWidget(JvXPContainer1_);
  benennen(werkzeuge, "sbxWinXPToolBar", "Link Liste Werkzeuge");
  auto* werkzeugLayout = new QHBoxLayout(werkzeuge);
  auto* laden = neuerKnopf(werkzeuge, "dxWinXPLaden", "Laden", "Linkliste vom Server herunterladen");
  dxWinXPHinzufuegen_ = neuerKnopf(werkzeuge, "dxWinXPHinzufuegen", "Hinzufügen", "Einen Link zur Linkliste hinzufügen");
  dxWinXPHinzufuegen_->setCheckable(true);
  werkzeugLayout->addWidget(laden);
  werkzeugLayout->addWidget(dxWinXPHinzufuegen_);
  seitenLayout->addWidget(werkzeuge);

  auto* rollen = new QScrollArea(JvXPContainer1_);
  rollen->setWidgetResizable(true);
  sbxWinXPBar_ = new QWidget;
  benennen(sbxWinXPBar_, "sbxWinXPBar", "Link Liste");
  auto* leisten = new QVBoxLayout(sbxWinXPBar_);
  JvXPContainer2_ = new QWidget(sbxWinXPBar_);
  benennen(JvXPContainer2_, "JvXPContainer2", "Link hinzufügen");
  auto* neu = new QVBoxLayout(JvXPContainer2_);
  dxWinXPKategorie_ = new QComboBox(JvXPContainer2_);
  benennen(dxWinXPKategorie_, "dxWinXPKategorie",
           QString::fromUtf8("Bitte wählen Sie hier die Kategorie aus in die der Link eingetragen werden soll"));
  dxWinXPKategorie_->addItems({"Indexing", "Foren", "Infoseiten", "Suchmaschine", "Favoriten"});
  dxWinXPLink_ = neuesFeld(JvXPContainer2_, "dxWinXPLink", "Bitte geben Sie hier den neuen Link ein");
  dxWinXPLinkBeschreibung_ =
      neuesFeld(JvXPContainer2_, "dxWinXPLinkBeschreibung", "Bitte geben Sie hier die Link Beschreibung ein");
  dxWinXPLinkSprache_ = new QComboBox(JvXPContainer2_);
  benennen(dxWinXPLinkSprache_, "dxWinXPLinkSprache",
           QString::fromUtf8("Bitte wählen Sie hier das Land aus aus dem die gelinkte Seite stammt"));
  dxWinXPLinkSprache_->addItems({"Deutschland", "Frankreich", "England", "Italien", "Lettland", "Usa"});
  auto* speichern = neuerKnopf(JvXPContainer2_, "dxWinXPSpeichern", "Speichern",
                               "Speichern des Links und hochladen der Linkliste");
  for (QWidget* w : std::initializer_list<QWidget*>{dxWinXPKategorie_, dxWinXPLink_, dxWinXPLinkBeschreibung_,
                                                    dxWinXPLinkSprache_, speichern})
    neu->addWidget(w);
  JvXPContainer2_->setVisible(false);
  leisten->addWidget(JvXPContainer2_);
  for (const auto& [name, kategorie] : kGruppen) {
    leisten->addWidget(new QLabel(kategorie, sbxWinXPBar_));
    auto* liste = new QListWidget(sbxWinXPBar_);
    benennen(liste, name, kategorie);
    connect(liste, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { linkOeffnen(i->text()); });
    leisten->addWidget(liste);
  }
  leisten->addStretch();
  rollen->setWidget(sbxWinXPBar_);
  seitenLayout->addWidget(rollen, 1);
  JvXPContainer1_->setVisible(false);
  layout->addWidget(JvXPContainer1_);

  browser_ = new BrowserTab({"cmdLinkZurueck", "cmdLinkVor", "cmdLinkAbb", "cmdLinkAkt", "", "",
                             "txtLinkListeIEAusgabe", "prbLinkSystemProgress", funktion,
                             BrowserDownloads::NzbImportieren},
                            this);
  auto* fav = browser_->knopfHinzufuegen("cmdLinkFavEinAus", "Link Liste Ein-/Ausblenden");
  fav->setCheckable(true);
  connect(fav, &QToolButton::toggled, this, [this](bool an) {
    if (an && !LinkListeGeladen) {
      LinklisteLaden();
      LinkListeGeladen = true;
    }
    JvXPContainer1_->setVisible(an);
    JvXPContainer2_->setVisible(false);
    dxWinXPHinzufuegen_->setChecked(false);
  });
  connect(dxWinXPHinzufuegen_, &QToolButton::toggled, this, [this](bool an) { JvXPContainer2_->setVisible(an); });
  connect(laden, &QToolButton::clicked, this, &LinkListeTab::LinklisteLaden);
  connect(speichern, &QToolButton::clicked, this, &LinkListeTab::LinkHinzufuegen);

  // The address box belongs to no enable group: it can be used at any time.
  auto* adresse = new QHBoxLayout;
  adresse_ = new QComboBox(browser_);
  benennen(adresse_, QStringLiteral("txtLinkListeAdresse"), QStringLiteral("Adresse"));
  adresse_->setEditable(true);
  adresse->addWidget(adresse_);
  qobject_cast<QVBoxLayout*>(browser_->layout())->insertLayout(1, adresse);
  // Loaded on Enter or on a choice from the list, never on each keystroke.
  adresse_->installEventFilter(new EnterFilter(this, [this] { adresseBestaetigt(); }));
  adresse_->lineEdit()->installEventFilter(new EnterFilter(this, [this] { adresseBestaetigt(); }));
  connect(adresse_, &QComboBox::activated, this, [this] { adresseBestaetigt(); });
  layout->addWidget(browser_, 1);
}

LinkListeTab::~LinkListeTab() {
  http_.abbrechen();
  if (arbeiter_.joinable()) arbeiter_.join();
}

bool LinkListeTab::adresseLaden(const QString& adresse) {
  if (!adresse_) return browser_->laden(adresse);
  adresse_->setEditText(adresse);
  return browser_->laden(adresse_->currentText());
}

QListWidget* LinkListeTab::gruppe(const QString& kategorie) const {
  for (const auto& [name, k] : kGruppen)
    if (kategorie == k) return findChild<QListWidget*>(name);
  return nullptr;
}

void LinkListeTab::warten() {
  const auto grenze = std::chrono::steady_clock::now() + 60s;
  while (arbeiter_.joinable() && std::chrono::steady_clock::now() < grenze) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(5ms);
  }
  QCoreApplication::processEvents();
}

// Runs `arbeit` on the worker with the side bar disabled; what it returns
// runs on the GUI thread afterwards.
void LinkListeTab::imHintergrund(std::function<std::function<void()>()> arbeit) {
  if (arbeiter_.joinable()) return;
  sbxWinXPBar_->setEnabled(false);
  arbeiter_ = std::thread([this, arbeit = std::move(arbeit)] {
    auto danach = arbeit();
    QMetaObject::invokeMethod(
        this,
        [this, danach = std::move(danach)] {
          if (arbeiter_.joinable()) arbeiter_.join();
          sbxWinXPBar_->setEnabled(true);
          if (danach) danach();
        },
        Qt::QueuedConnection);
  });
}

void LinkListeTab::LinklisteLaden() {
  dxWinXPHinzufuegen_->setChecked(false);
  for (const auto& [name, k] : kGruppen) gruppe(k)->clear();
  dxWinXPKategorie_->setCurrentIndex(-1);
  dxWinXPLink_->clear();
  dxWinXPLinkBeschreibung_->clear();
  dxWinXPLinkSprache_->setCurrentIndex(-1);
  auto zeigen = [this](const std::vector<services::Link>& links) {
    for (const auto& l : links) {
      auto* item = new QListWidgetItem(QString::fromStdString(l.adresse), gruppe(QString::fromStdString(l.kategorie)));
      item->setToolTip(QString::fromStdString(l.beschreibung));
      item->setData(Qt::UserRole, services::LandBildIndex(l.land));
    }
  };
  imHintergrund([zeigen, konto = konten.linkliste, limits = limits, fav = favoritenDatei, alt = favoritenAlt] {
    auto favoriten = services::FavoritenLaden(fav, alt);
    std::vector<std::string> meldungen;
    Bericht b(meldungen);
    auto server = services::LinklisteHolen(konto, limits, b);
    return std::function<void()>([zeigen, favoriten, server] {
      zeigen(favoriten);
      if (server) zeigen(*server);
    });
  });
}

void LinkListeTab::LinkHinzufuegen() {
  const services::Link link{dxWinXPKategorie_->currentText().toStdString(), dxWinXPLink_->text().toStdString(),
                            dxWinXPLinkBeschreibung_->text().toStdString(),
                            dxWinXPLinkSprache_->currentText().toStdString()};
  if (const auto fehler = services::LinkPruefen(link)) {
    information(QString::fromStdString(*fehler));
    return;
  }
  imHintergrund([this, link, konto = konten.linkliste, limits = limits, fav = favoritenDatei] {
    std::vector<std::string> meldungen;
    Bericht b(meldungen);
    const bool ok = services::LinkHinzufuegen(link, fav, konto, limits, b);
    return std::function<void()>([this, ok, meldungen] {
      for (const auto& m : meldungen) information(QString::fromStdString(m));
      if (!ok) return;
      LinklisteLaden();
      const QString text = QString::fromUtf8("Anlage des Links in der Link Liste war erfolgreich !");
      information(text);
      core::StatusMelden(text.toStdString());
      core::StatusMelden("");
    });
  });
}

void LinkListeTab::linkOeffnen(const QString& adresse) {
  if (adresse_) adresse_->setEditText(adresse);
  if (services::IstPartnerAdresse(adresse.toStdString(), konten.partnerHost)) {
    partnerHandshake();
    return;
  }
  if (!services::LinkOeffnenErlaubt(adresse.toStdString()) || !oeffnen(adresse))
    core::StatusMelden("Die Adresse " + adresse.toStdString() + " ist keine http- oder https-Adresse.");
}

void LinkListeTab::adresseBestaetigt() {
  const QString text = adresse_ ? adresse_->currentText() : QString();
  if (services::IstPartnerAdresse(text.toStdString(), konten.partnerHost))
    partnerHandshake();
  else
    oeffnen(text);
}

void LinkListeTab::partnerHandshake() {
  imHintergrund([this, basis = konten.partnerBasis, konstante = konten.partnerKonstante] {
    std::string fehler;
    const auto adresse = services::PartnerAdresse(http_, basis, konstante, MD5Text, &fehler);
    return std::function<void()>([this, adresse, fehler] {
      if (adresse)
        oeffnen(QString::fromStdString(*adresse));
      else
        core::StatusMelden("Die Verbindung zur Partnerseite ist fehlgeschlagen: " + fehler);
    });
  });
}

}  // namespace zelvarin::app
