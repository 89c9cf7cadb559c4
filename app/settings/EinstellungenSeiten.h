#pragma once
// The controls of the settings dialog "Einstellungen": its three pages
// "Programm", "Par und Rar / Newsreader" and "Silent Download", and the
// footer with OK and Abbruch. Each control carries its control name as
// object name and an accessible name.
//
// Built once by the dialog (`aufbauen`), on the GUI thread; the widgets
// belong to the dialog, these pointers only reach them. Connecting the
// handlers is the dialog's part.
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QWidget;

namespace zelvarin::app::settings {

class OrdnerEdit;

struct EinstellungenSeiten {
  // Page indexes of the page control.
  static constexpr int kSeiteProgramm = 0;
  static constexpr int kSeiteParRar = 1;
  static constexpr int kSeiteSilentDownload = 2;

  // Builds the pages and the footer into `dialog`; `newsServer` (the
  // newsreader's server list) goes below the par/rar group.
  void aufbauen(QDialog& dialog, QWidget* newsServer);

  QTabWidget* PageControl1 = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdAbbruch = nullptr;
  // Programm
  QLineEdit* txtUserName = nullptr;
  QLineEdit* txtUserPassword = nullptr;
  QLineEdit* txtUserEMail = nullptr;
  QComboBox* txtHostName = nullptr;
  QComboBox* txtTarifAuswahl = nullptr;
  QSpinBox* txtLeitungen = nullptr;
  QRadioButton* rdb119 = nullptr;
  QRadioButton* rdb80 = nullptr;
  QRadioButton* rdb443 = nullptr;
  QRadioButton* rdb563 = nullptr;
  QButtonGroup* ports = nullptr;  // ids: the port numbers
  QCheckBox* chkSSLPortErzwingen = nullptr;
  QButtonGroup* sprachen = nullptr;  // ids: 0 Deutsch .. 4 Polnisch
  QComboBox* cboStyle = nullptr;
  OrdnerEdit* txtDownVerz = nullptr;
  OrdnerEdit* txtCacheVerz = nullptr;
  QComboBox* cboPrioritaet = nullptr;
  QScrollBar* scbAutomatic = nullptr;
  QProgressBar* prbAutomatic = nullptr;
  QLabel* lblAutomatic = nullptr;
  QCheckBox* chkBeginner = nullptr;
  QCheckBox* chkLogsAn = nullptr;
  QCheckBox* chkDebugModus = nullptr;
  QCheckBox* chkDownloadCenterLoeschen = nullptr;
  QCheckBox* chkTrayMinimieren = nullptr;
  QCheckBox* chkMaximieren = nullptr;
  QCheckBox* chkParDownloadPause = nullptr;
  QCheckBox* chkSchnellhilfeAn = nullptr;
  // Par und Rar
  QCheckBox* txtParAktivieren = nullptr;
  QPushButton* cmdParUpdate = nullptr;
  OrdnerEdit* txtParDownloadVerzeichnis = nullptr;
  OrdnerEdit* txtParEntpackVerzeichnis = nullptr;
  QCheckBox* txtParLoeschenRAR = nullptr;
  QCheckBox* txtLoeschenPapierkorb = nullptr;
  QCheckBox* txtParRestlicheDatenKopieren = nullptr;
  // Silent Download
  QCheckBox* chkSilentDownloadAktivieren = nullptr;
  OrdnerEdit* txtSilentDownloadVerzeichnis = nullptr;
  QScrollBar* scbSilentDownloadZeit = nullptr;
  QProgressBar* prbSilentDownloadAnzeige = nullptr;
  QLabel* lblSilentDownloadZeit = nullptr;
  QTimeEdit* tmpSilentDownloadZeitAngabeVon = nullptr;
  QTimeEdit* tmpSilentDownloadZeitAngabeBis = nullptr;

 private:
  QWidget* seiteProgramm();
  QWidget* seiteParRar(QWidget* newsServer);
  QWidget* seiteSilentDownload();
  QGroupBox* gruppeBenutzer();
  QGroupBox* gruppeHost();
  QGroupBox* gruppeSprache();
  QGroupBox* gruppeOrdner();
  QWidget* bereichSchalter();
};

}  // namespace zelvarin::app::settings
