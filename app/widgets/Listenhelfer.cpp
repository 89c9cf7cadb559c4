/*
 * Compares two column texts by kind and steps through a list view from match to match.
 * SpalteVergleichen handles missing texts and the direction around vergleichen, which parses
 * number and date texts anew on each call; ListenansichtSuchen keeps no state, so its caller
 * passes the last result back as start.
 */
#include "app/widgets/Listenhelfer.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QItemSelectionModel>

namespace zelvarin::app {

namespace {

// The number of a size text, or nothing when it is not one; `fuehrend` gets
// the value of its leading digits.
std::optional<qlonglong> zahlVon(QString t, qlonglong& fuehrend) {
  // "1.234 Bytes" is read as 1234; "12 kB" is no number but leaves 12 in fuehrend.
  t.remove(QStringLiteral(" Bytes")).remove('.');
  t = t.trimmed();
  fuehrend = 0;
  // Eighteen digits always fit a qlonglong, so the loop cannot overflow.
  int i = 0;
  while (i < t.size() && t[i].isDigit() && i < 18) fuehrend = fuehrend * 10 + t[i++].digitValue();
  bool ok = false;
  const qlonglong n = t.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return n;
}

std::optional<QDateTime> datumVon(const QString& t) {
  // fromString has to match the whole text, so each length needs its own format; a bare date means
  // midnight.
  for (const char* format : {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm", "dd.MM.yyyy"}) {
    const QDateTime d = QDateTime::fromString(t.trimmed(), QString::fromLatin1(format));
    if (d.isValid()) return d;
  }
  return std::nullopt;
}

int vergleichen(const QString& a, const QString& b, SortArt art) {
  switch (art) {
    case SortArt::Text: return QString::localeAwareCompare(a, b);
    case SortArt::Zahl: {
      qlonglong fa = 0, fb = 0;
      const auto na = zahlVon(a, fa), nb = zahlVon(b, fb);
      if (!na && !nb) return 0;
      const qlonglong x = na ? *na : fa, y = nb ? *nb : fb;
      // 1234 against 56 gives -1, so the larger size comes first.
      return x < y ? 1 : x == y ? 0 : -1;
    }
    case SortArt::Datum: {
      const auto da = datumVon(a), db = datumVon(b);
      if (!da && !db) return 0;
      const qint64 x = da ? da->toMSecsSinceEpoch() : 0, y = db ? db->toMSecsSinceEpoch() : 0;
      return x > y ? 1 : x == y ? 0 : -1;
    }
  }
  return 0;
}

}  // namespace

int SpalteVergleichen(const std::optional<QString>& text1, const std::optional<QString>& text2, SortArt art,
                      bool absteigend) {
  if (!text1 || !text2) return 0;
  const int r = vergleichen(*text1, *text2, art);
  return absteigend ? -r : r;
}

int ListenansichtSuchen(QAbstractItemView& ansicht, const QString& text, int spalte, int start,
                        const std::function<void(const QString&)>& meldung) {
  auto* modell = ansicht.model();
  const int zeilen = modell ? modell->rowCount() : 0;
  for (int z = std::max(start, 0); z < zeilen; ++z) {
    // A spalte of 0 or outside the model leaves column 0 as the only one searched.
    const bool treffer =
        modell->index(z, 0).data().toString().contains(text, Qt::CaseInsensitive) ||
        (spalte > 0 && spalte < modell->columnCount() &&
         modell->index(z, spalte).data().toString().contains(text, Qt::CaseInsensitive));
    if (!treffer) continue;
    const QModelIndex i = modell->index(z, 0);
    ansicht.selectionModel()->setCurrentIndex(
        i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ansicht.scrollTo(i);
    ansicht.setFocus();
    return z + 1;
  }
  // With five rows, a start of 5 still gives the message and -1, a start of 6 silently gives 0.
  if (start > zeilen) return 0;
  if (meldung) meldung(QStringLiteral("Es wurden keine weiteren Ergebnisse gefunden."));
  return -1;
}

}  // namespace zelvarin::app
