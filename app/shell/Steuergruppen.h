#pragma once
// The enable groups of the main window: each switches the Enabled state of a
// fixed list of controls, found by their control names below the window.
// The lists are data (Steuergruppen.cpp); the routines carry the names the
// rest of the program calls them by. GUI thread only.
#include <QStringList>

class QWidget;

namespace zelvarin::app {

struct Steuergruppe {
  QStringList glieder;
  bool nachrichten = true;  // pending events are processed at the end
};

// The member lists, one per routine (tests read them).
namespace gruppen {
extern const Steuergruppe kAlle;
extern const Steuergruppe kTransferSperren;
extern const Steuergruppe kTransferFreigeben;
extern const Steuergruppe kPoolIndexFelder;
extern const Steuergruppe kPoolSuche;
extern const Steuergruppe kPool;
extern const Steuergruppe kSuche;
extern const Steuergruppe kLinkListe;
extern const Steuergruppe kSupport;
extern const Steuergruppe kCommunity;
extern const Steuergruppe kNewsreader;
extern const Steuergruppe kProtokoll;
}  // namespace gruppen

class Steuergruppen {
 public:
  explicit Steuergruppen(QWidget& fenster) : fenster_(fenster) {}

  void AlleSteuerelementeSperren();
  void TransferSteuerelementeSperren();
  void TransferSteuerelementeFreigeben();  // the par/rar toggle only when "ParNRar" is "1"
  void PoolIndexFelderSperren();
  void PoolIndexFelderFreigeben();
  void PoolSucheSperren();
  void PoolSucheFreigeben();
  void PoolSteuerelementeSperren();  // also empties the pool's find field
  void PoolSteuerelementeFreigeben();
  void SucheSteuerelementeFreigeben();
  void LinkListeSteuerelementeFreigeben();
  void LinkListeSteuerelementeSperren();
  void SupportSteuerelementeFreigeben();
  void CommunitySteuerelementeFreigeben();
  void NewsreaderSteuerelementeFreigeben();
  void NewsreaderSteuerelementeSperren();
  void ProtokollSteuerelementeFreigeben();

  // Switches the control (widget or action) of that name.
  void setzen(const QString& name, bool an);
  // Switches every control of `gruppe`; names without a control are passed by.
  void schalten(const Steuergruppe& gruppe, bool an, const QStringList& ausser = {});

 private:
  QWidget& fenster_;
};

}  // namespace zelvarin::app
