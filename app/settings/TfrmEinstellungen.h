#pragma once
// The settings dialog "Einstellungen" with its pages "Programm", "Par und Rar
// / Newsreader" and "Silent Download". Created once by the main window, right
// after itself; the creation and each showing through `Zeigen` fill every
// control from the settings as they stand then, so an edit that Abbruch
// dropped, or an account changed in the main window since, is never shown
// stale.
//
// The dialog edits a copy: nothing it shows reaches the settings before OK,
// except the controls that act at once (the skin list, the priority list,
// the autosave slider and the par/rar switch). OK checks the input, checks
// the number of lines against the tariff of the account the fields name (a
// copy of the settings with that account; a new account's tariff display is
// refreshed), then takes every value into the settings in one change, stores
// them and closes. A failed check or Abbruch leaves the settings as they
// were. The tariff and line queries run on the dialog's own worker thread
// (one query at a time); while OK waits for them the pages and OK are
// disabled, the GUI thread never waits.
//
// GUI thread only. The dialog owns its controls and its worker; it shares
// the server table and the tariff queries of its environment.
#include <QDialog>

#include <functional>

#include "app/settings/EinstellungenSeiten.h"
#include "app/settings/EinstellungenUmgebung.h"
#include "app/settings/Hintergrund.h"
#include "core/base/Einstellungen.h"
#include "services/HostFamilie.h"
#include "services/LeitungenPruefen.h"

namespace zelvarin::app::settings {

class NewsServerBereich;

class TfrmEinstellungen : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kSeiteProgramm = EinstellungenSeiten::kSeiteProgramm;
  static constexpr int kSeiteParRar = EinstellungenSeiten::kSeiteParRar;
  static constexpr int kSeiteSilentDownload = EinstellungenSeiten::kSeiteSilentDownload;

  explicit TfrmEinstellungen(EinstellungenUmgebung umgebung, QWidget* parent = nullptr);
  ~TfrmEinstellungen() override;

  // Fills the controls from the settings, shows the page `EinstellungenSeite`
  // names (0 "Programm", 2 "Par und Rar / Newsreader"; any other value
  // leaves the page), then the dialog modally. QDialog::Accepted after a
  // successful OK.
  int Zeigen(int einstellungenSeite);
  void SeiteWaehlen(int einstellungenSeite);

  // True while OK or a tariff change waits for the line check.
  bool PruefungLaeuft() const { return pruefungen_ > 0; }
  // True while the newsreader's server list waits for its table or keyring.
  bool ServerlisteArbeitet() const;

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
  void verbinden();
  void anzeigen();

  // Handlers.
  void cmdOKClick();
  void cboStyleChange();
  void cboPrioritaetChange();
  void scbAutomaticChange();
  void scbSilentDownloadZeitChange();
  void txtParAktivierenClick();
  void chkSilentDownloadAktivierenClick();
  void txtTarifAuswahlChange();
  void cmdParUpdateClick();

  // OK after the line check on the worker.
  void okNachPruefung(const services::LeitungsErgebnis& r);
  void uebernehmen();
  // The line check on the worker for the account of `konto`, whose tariff
  // display is refreshed first when `tarifAnzeigen`; `fertig` runs on the
  // GUI thread with the result unless a later check or Abbruch made it stale.
  void leitungenPruefenImHintergrund(core::Einstellungen konto, bool tarifAnzeigen,
                                     std::function<void(const services::LeitungsErgebnis&)> fertig);
  void leitungenAnwenden(const services::LeitungsErgebnis& r);
  void warten(bool an);

  void melden(QMessageBox::Icon art, const QString& text);
  std::filesystem::path toolsDatei(const char* name) const;

  EinstellungenUmgebung umgebung_;
  EinstellungenSeiten s_;
  NewsServerBereich* newsServer_ = nullptr;
  services::HostFamilie familie_ = services::HostFamilie::Andere;
  int pruefung_ = 0;   // number of the newest line check; older results are dropped
  int pruefungen_ = 0;  // line checks still running

  // Last, so it is joined first: no job outlives the controls it reports to.
  Hintergrund arbeiter_;
};

}  // namespace zelvarin::app::settings
