#pragma once
// The settings dialog "Einstellungen" with its pages "Programm", "Par und Rar
// / Newsreader" and "Silent Download". Created once by the main window, right
// after itself; the creation fills every control from the settings
// (`EinstellungenAnzeigen`), and nothing fills them again later, so each
// showing presents the controls as OK or Abbruch left them.
//
// OK checks the input, checks the number of lines against the tariff, takes
// every value into the settings, stores them and closes. The tariff and line
// queries run on the dialog's own worker thread (one query at a time); while
// OK waits for them the pages and OK are disabled, the GUI thread never
// waits. The skin list, the priority list, the autosave slider and the
// par/rar switch act at once.
//
// GUI thread only. The dialog owns its controls and its worker; it shares
// the server table and the tariff queries of its environment.
#include <QDialog>

#include <optional>
#include <string>

#include "app/settings/EinstellungenUmgebung.h"
#include "app/settings/Hintergrund.h"
#include "services/HostFamilie.h"
#include "services/LeitungenPruefen.h"
#include "services/ParRarEinstellungen.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QToolButton;
class QLineEdit;

namespace zelvarin::app::settings {

class OrdnerEdit;

class TfrmEinstellungen : public QDialog {
  Q_OBJECT

 public:
  // Page indexes of the page control.
  static constexpr int kSeiteProgramm = 0;
  static constexpr int kSeiteParRar = 1;
  static constexpr int kSeiteSilentDownload = 2;

  explicit TfrmEinstellungen(EinstellungenUmgebung umgebung, QWidget* parent = nullptr);
  ~TfrmEinstellungen() override;

  // Shows the page `EinstellungenSeite` names (0 "Programm", 2 "Par und Rar
  // / Newsreader"; any other value leaves the page), then the dialog
  // modally. QDialog::Accepted after a successful OK.
  int Zeigen(int einstellungenSeite);
  void SeiteWaehlen(int einstellungenSeite);

  // True while OK or a tariff change waits for the line check.
  bool PruefungLaeuft() const { return pruefungen_ > 0; }

  // Abbruch, Escape: closes without storing and drops a running check.
  void reject() override;

 signals:
  // `Style` changed: the main window applies the skin to all windows.
  void SkinGewechselt(const QString& style);
  // OK took the values over: the main window's tool bar shows them.
  void BenutzerdatenUebernommen(const QString& username, const QString& password, const QString& hostName);
  // The par/rar switch changed `ParNRar` ("Par und Rar aktivieren").
  void ParNRarGeschaltet(bool an);
  // The autosave slider changed `Automatic` (milliseconds).
  void AutomaticGeaendert(int millisekunden);
  // Panel 0 of the status bar, when the dialog runs its own tariff queries.
  void TarifPanel(const QString& text);

 private:
  // Building the pages.
  void aufbauen();
  QWidget* seiteProgramm();
  QWidget* seiteParRar();
  QWidget* seiteSilentDownload();
  QGroupBox* gruppeBenutzer();
  QGroupBox* gruppeHost();
  QGroupBox* gruppeSprache();
  QGroupBox* gruppeOrdner();
  QWidget* bereichSchalter();
  QWidget* bereichNewsServer();

  // Filling.
  void EinstellungenAnzeigen();
  void hostFamilieAnzeigen(services::HostFamilie familie);

  // Handlers.
  void cmdOKClick();
  void cmdAbbruchClick();
  void cboStyleChange();
  void cboPrioritaetChange();
  void scbAutomaticChange();
  void scbSilentDownloadZeitChange();
  void txtParAktivierenClick();
  void chkSilentDownloadAktivierenClick();
  void txtTarifAuswahlChange();
  void cmdParUpdateClick();
  void cmdNewsServerNeuClick();
  void cmdNewsServerSpeichernClick();
  void cmdNewsServerLoeschenClick();
  void lsbNewsServerClick();

  // OK in two halves around the line check on the worker.
  std::optional<QString> eingabenPruefen();
  void okNachPruefung(const services::LeitungsErgebnis& r);
  void uebernehmen();
  // The line check on the worker; `fertig` runs on the GUI thread with the
  // result unless a later check or Abbruch made it stale.
  void leitungenPruefenImHintergrund(bool tarifAnzeigen,
                                     std::function<void(const services::LeitungsErgebnis&)> fertig);
  void leitungenAnwenden(const services::LeitungsErgebnis& r);
  void warten(bool an);

  services::ParRarWerte parRarWerte() const;
  void parRarWerteZeigen(const services::ParRarWerte& w);
  void newsServerFelderLeeren(bool auchName);
  void newsServerListeFuellen();
  void melden(QMessageBox::Icon art, const QString& text);
  std::filesystem::path toolsDatei(const char* name) const;

  EinstellungenUmgebung umgebung_;
  services::HostFamilie familie_ = services::HostFamilie::Andere;
  int pruefung_ = 0;      // number of the newest line check; older results are dropped
  int pruefungen_ = 0;     // line checks still running

  QTabWidget* PageControl1_ = nullptr;
  QPushButton* cmdOK_ = nullptr;
  QPushButton* cmdAbbruch_ = nullptr;
  // Programm
  QLineEdit* txtUserName_ = nullptr;
  QLineEdit* txtUserPassword_ = nullptr;
  QLineEdit* txtUserEMail_ = nullptr;
  QComboBox* txtHostName_ = nullptr;
  QComboBox* txtTarifAuswahl_ = nullptr;
  QSpinBox* txtLeitungen_ = nullptr;
  QRadioButton* rdb119_ = nullptr;
  QRadioButton* rdb80_ = nullptr;
  QRadioButton* rdb443_ = nullptr;
  QRadioButton* rdb563_ = nullptr;
  QButtonGroup* ports_ = nullptr;
  QCheckBox* chkSSLPortErzwingen_ = nullptr;
  QButtonGroup* sprachen_ = nullptr;
  QComboBox* cboStyle_ = nullptr;
  OrdnerEdit* txtDownVerz_ = nullptr;
  OrdnerEdit* txtCacheVerz_ = nullptr;
  QComboBox* cboPrioritaet_ = nullptr;
  QScrollBar* scbAutomatic_ = nullptr;
  QProgressBar* prbAutomatic_ = nullptr;
  QLabel* lblAutomatic_ = nullptr;
  QCheckBox* chkBeginner_ = nullptr;
  QCheckBox* chkLogsAn_ = nullptr;
  QCheckBox* chkDebugModus_ = nullptr;
  QCheckBox* chkDownloadCenterLoeschen_ = nullptr;
  QCheckBox* chkTrayMinimieren_ = nullptr;
  QCheckBox* chkMaximieren_ = nullptr;
  QCheckBox* chkParDownloadPause_ = nullptr;
  QCheckBox* chkSchnellhilfeAn_ = nullptr;
  // Par und Rar / Newsreader
  QCheckBox* txtParAktivieren_ = nullptr;
  QPushButton* cmdParUpdate_ = nullptr;
  OrdnerEdit* txtParDownloadVerzeichnis_ = nullptr;
  OrdnerEdit* txtParEntpackVerzeichnis_ = nullptr;
  QCheckBox* txtParLoeschenRAR_ = nullptr;
  QCheckBox* txtLoeschenPapierkorb_ = nullptr;
  QCheckBox* txtParRestlicheDatenKopieren_ = nullptr;
  QListWidget* lsbNewsServer_ = nullptr;
  QToolButton* cmdNewsServerNeu_ = nullptr;
  QToolButton* cmdNewsServerSpeichern_ = nullptr;
  QToolButton* cmdNewsServerLoeschen_ = nullptr;
  QLineEdit* txtNewsServer_ = nullptr;
  QLineEdit* txtNewsUsername_ = nullptr;
  QLineEdit* txtNewsUserPasswort_ = nullptr;
  QLineEdit* txtNewsUserPostName_ = nullptr;
  QLineEdit* txtNewsUserEMail_ = nullptr;
  // Silent Download
  QCheckBox* chkSilentDownloadAktivieren_ = nullptr;
  OrdnerEdit* txtSilentDownloadVerzeichnis_ = nullptr;
  QScrollBar* scbSilentDownloadZeit_ = nullptr;
  QProgressBar* prbSilentDownloadAnzeige_ = nullptr;
  QLabel* lblSilentDownloadZeit_ = nullptr;
  QTimeEdit* tmpSilentDownloadZeitAngabeVon_ = nullptr;
  QTimeEdit* tmpSilentDownloadZeitAngabeBis_ = nullptr;

  // Last, so it is joined first: no job outlives the controls it reports to.
  Hintergrund arbeiter_;
};

}  // namespace zelvarin::app::settings
