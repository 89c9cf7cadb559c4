#pragma once
// The main tool bar `tbrHauptLeiste`: the tab buttons, files, settings and
// help, and the user-data fields (user name, password, news host). Every item
// is reachable by its control name, so the provider families can show and
// hide it. GUI thread only.
#include <QHash>
#include <QToolBar>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace zelvarin::app {

class Hauptleiste : public QToolBar {
  Q_OBJECT
 public:
  explicit Hauptleiste(QWidget* eltern = nullptr);
  QToolButton* knopf(const QString& name) const;
  // Shows or hides an item (button, divider, label or field) by its name.
  void sichtbar(const QString& name, bool an);
  bool istSichtbar(const QString& name) const;
  QLineEdit* benutzer() const { return benutzer_; }
  QLineEdit* passwort() const { return passwort_; }
  QComboBox* host() const { return host_; }

 signals:
  void gewaehlt(const QString& knopf);  // a button's control name
  void hostGewechselt();                // Enter in the host field or an entry chosen

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void knopfAnlegen(const QString& name, const QString& text, const QString& hinweis);
  void trenner(const QString& name);
  QHash<QString, QAction*> eintraege_;
  QLineEdit* benutzer_;
  QLineEdit* passwort_;
  QComboBox* host_;
};

}  // namespace zelvarin::app
