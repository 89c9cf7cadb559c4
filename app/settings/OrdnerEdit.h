#pragma once
// A folder edit: a line edit of at most 255 characters with a button that
// opens a folder picker, rooted at the desktop and starting in its start
// folder. A chosen folder becomes the text and the next start folder. GUI
// thread only.
#include <QLineEdit>
#include <QString>

namespace zelvarin::app::settings {

class OrdnerEdit : public QLineEdit {
  Q_OBJECT

 public:
  OrdnerEdit(const QString& name, const QString& beschreibung, QWidget* parent = nullptr);

  void setzeStartOrdner(const QString& ordner) { startOrdner_ = ordner; }
  const QString& startOrdner() const { return startOrdner_; }
  // The text and the picker's start folder at once.
  void setzeOrdner(const QString& ordner);

 private:
  void waehlen();

  QString startOrdner_;
};

}  // namespace zelvarin::app::settings
