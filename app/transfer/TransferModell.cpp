#include "app/transfer/TransferModell.h"

#include <QColor>

#include <functional>

#include "core/queue/ZeilenTexte.h"
#include "platform/text.h"

namespace zelvarin::app {

namespace {

// Indexed by column number, so the order must follow the enum `Spalte`; the array size is tied to
// `SpaltenAnzahl`. The texts are read as UTF-8 in `headerData`.
const char* const kUeberschriften[TransferModell::SpaltenAnzahl] = {
    "Status", "Fortschritt", "Name", "Gruppe", "Verzeichnis", "Teile", "Größe", "Datum des NZB"};

QString qtext(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TransferModell::TransferModell(core::Listenbearbeitung& bearbeitung, LaufZustandQuelle lauf, QObject* eltern)
    : QAbstractTableModel(eltern),
      bearbeitung_(bearbeitung),
      liste_(bearbeitung.liste()),
      lauf_(std::move(lauf)),
      heute_([] { return QDate::currentDate(); }) {
  if (!lauf_) lauf_ = [] { return LaufZustand{}; };  // no run known
  takt_.setInterval(kAktualisierungMs);
  connect(&takt_, &QTimer::timeout, this, [this] { aktualisieren(); });
  neuLaden();
  takt_.start();
}

int TransferModell::rowCount(const QModelIndex& eltern) const {
  return eltern.isValid() ? 0 : static_cast<int>(zeilen_.size());
}

int TransferModell::columnCount(const QModelIndex& eltern) const { return eltern.isValid() ? 0 : SpaltenAnzahl; }

core::TransferItemPtr TransferModell::item(int zeile) const {
  if (zeile < 0 || static_cast<std::size_t>(zeile) >= zeilen_.size()) return nullptr;
  return zeilen_[static_cast<std::size_t>(zeile)].item;
}

int TransferModell::Altersklasse(const std::string& datum, const QDate& heute) {
  const auto d = platform::parseDatum(datum);
  const QDate tag = d ? QDate(d->jahr, d->monat, d->tag) : heute;
  // A date that parses but does not exist, such as 31 February, gives an invalid QDate and counts
  // as age 0, hence class 1. At the borders, 549 days give class 1, 550 give 2, 599 give 2 and 600
  // give 3; a date of tomorrow gives -1 and so class 0.
  const qint64 alter = tag.isValid() ? tag.daysTo(heute) : 0;
  if (alter < 0) return 0;
  if (alter < 550) return 1;
  if (alter < 600) return 2;
  return 3;
}

// The fill follows from the row's status alone, except for the two active statuses, which also
// need the run state. The current row is recognised by object identity, not by name, so a second
// row with the same name shows no bar.
TransferModell::Fuellung TransferModell::fuellung(const core::TTransferListeItem& row, const LaufZustand& lauf) const {
  switch (row.Status()) {
    case core::kWarteAufDownload: return Fuellung::Silber;
    case core::kDownloadDeaktiviert: return Fuellung::Grau;
    case core::kDownloadErfolgreich:
    case core::kPruefungErfolgreich: return Fuellung::Gruen;
    case core::kDecodierenFehlgeschlagen:
    case core::kPruefungFehlgeschlagen: return Fuellung::Rot;
    case core::kBeginneMitDownload:
    case core::kDecodiereDownload:
      // Only the current row of a run shows its bar, and not once a stop
      // was asked for.
      if (lauf.fortschrittAnzeigen && lauf.aktuell.get() == &row && !lauf.gestoppt) return Fuellung::Balken;
      return Fuellung::Keine;
  }
  return Fuellung::Keine;
}

QVariant TransferModell::text(const core::TTransferListeItem& row, int spalte) const {
  switch (spalte) {
    case Status: return QString::fromUtf8(core::StatusText(row.Status()));
    case Name: return qtext(row.Name());
    case Gruppe: return qtext(row.Gruppe());
    case Verzeichnis: return qtext(row.Verzeichnis());
    case Teile: return qtext(core::TeileText(row.Teile()));
    case Groesse: return qtext(core::GroesseText(row.Groesse()));
    case Datum: return qtext(row.Datum());
    default: return QString();  // the progress column is drawn
  }
}

QVariant TransferModell::data(const QModelIndex& index, int rolle) const {
  const auto row = item(index.row());
  if (!row || index.column() < 0 || index.column() >= SpaltenAnzahl) return {};
  const int spalte = index.column();
  switch (rolle) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return text(*row, spalte);
    case Qt::TextAlignmentRole:
      if (spalte == Teile || spalte == Datum) return int(Qt::AlignCenter);
      if (spalte == Groesse) return int(Qt::AlignRight | Qt::AlignVCenter);
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
      if (spalte != Datum) return {};
      // Class 0 returns an empty variant, which leaves the text in the view's normal colour.
      switch (Altersklasse(row->Datum(), heute_())) {
        case 1: return QColor(0x00, 0x80, 0x00);  // green
        case 2: return QColor(0x80, 0x80, 0x00);  // olive
        case 3: return QColor(0xFF, 0x00, 0x00);  // red
        default: return {};
      }
    case kFuellungRolle:
      if (spalte != Fortschritt) return {};
      // Computed afresh at each request, not taken from the snapshot, so a repaint for another
      // reason, such as scrolling, already shows the present state.
      return static_cast<int>(fuellung(*row, lauf_()));
    case kPositionRolle:
      return spalte == Fortschritt ? QVariant(row->FortschrittPosition()) : QVariant();
    case kMaximumRolle:
      return spalte == Fortschritt ? QVariant(row->FortschrittMax()) : QVariant();
    default:
      return {};
  }
}

QVariant TransferModell::headerData(int abschnitt, Qt::Orientation richtung, int rolle) const {
  if (richtung != Qt::Horizontal || abschnitt < 0 || abschnitt >= SpaltenAnzahl) return {};
  if (rolle == Qt::DisplayRole || rolle == Qt::AccessibleTextRole) return QString::fromUtf8(kUeberschriften[abschnitt]);
  if (rolle == Qt::TextAlignmentRole) {
    if (abschnitt == Teile || abschnitt == Datum) return int(Qt::AlignCenter);
    if (abschnitt == Groesse) return int(Qt::AlignRight | Qt::AlignVCenter);
    return int(Qt::AlignLeft | Qt::AlignVCenter);
  }
  return {};
}

Qt::ItemFlags TransferModell::flags(const QModelIndex& index) const {
  // The invalid index stands for the table's root. Allowing drops there lets rows be dropped
  // between two rows or below the last one, not just onto a row.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

std::size_t TransferModell::texteHash(const core::TTransferListeItem& row) {
  std::size_t h = std::hash<std::string>{}(row.Verzeichnis());
  const auto mischen = [&h](std::size_t w) { h ^= w + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mischen(std::hash<std::string>{}(row.Name()));
  mischen(std::hash<std::string>{}(row.Gruppe()));
  mischen(std::hash<std::string>{}(row.Datum()));
  mischen(std::hash<std::int64_t>{}(row.Teile().value_or(-1)));
  mischen(static_cast<std::size_t>(row.Teile().has_value()));
  mischen(std::hash<std::int64_t>{}(row.Groesse()));
  return h;
}

TransferModell::Zeile TransferModell::erfassen(core::TransferItemPtr item, const LaufZustand& lauf) const {
  Zeile z{std::move(item), 0, core::kWarteAufDownload, Fuellung::Keine, 0, 0, 0};
  z.version = z.item->Version();
  z.status = z.item->Status();
  z.texte = texteHash(*z.item);
  z.fuellung = fuellung(*z.item, lauf);
  if (z.fuellung == Fuellung::Balken) {
    z.position = z.item->FortschrittPosition();
    z.maximum = z.item->FortschrittMax();
  }
  return z;
}

void TransferModell::neuLaden() {
  beginResetModel();
  const LaufZustand lauf = lauf_();
  letzterLauf_ = lauf;
  auto items = liste_.Items();
  zeilen_.clear();
  zeilen_.reserve(items.size());
  for (auto& row : items) zeilen_.push_back(erfassen(std::move(row), lauf));
  endResetModel();
  emit neuAufgebaut();
}

void TransferModell::umgeordnet(const std::vector<std::uint32_t>& alt) {
  if (alt.empty()) return;
  // The sizes are compared because the positions in `alt` refer to the snapshot; if it no longer
  // matches the list in length, they could point at wrong rows or past the end.
  if (alt.size() != zeilen_.size() || static_cast<int>(alt.size()) != liste_.Count()) {
    neuLaden();
    return;
  }
  beginResetModel();
  std::vector<Zeile> neu;
  neu.reserve(zeilen_.size());
  // Entry n of `alt` names the old row that moves to place n: rows A, B, C with {2, 0, 1} become
  // C, A, B. The rows are moved out, so each position may occur only once; a second use would find
  // an emptied row.
  for (const std::uint32_t i : alt) neu.push_back(std::move(zeilen_[i]));
  zeilen_.swap(neu);
  endResetModel();
  emit neuAufgebaut();
}

void TransferModell::listeGeaendert() {
  auto items = liste_.Items();
  bool nurAngehaengt = items.size() >= zeilen_.size();
  // Compares the shown rows with the start of the list by object identity. With three rows shown
  // and five in the list, equal first three means that rows 3 to 4 are inserted; a single
  // difference, or a shorter list, leads to a full rebuild.
  for (std::size_t i = 0; nurAngehaengt && i < zeilen_.size(); ++i) nurAngehaengt = items[i] == zeilen_[i].item;
  if (!nurAngehaengt) {
    neuLaden();
    return;
  }
  if (items.size() == zeilen_.size()) return;
  const LaufZustand lauf = lauf_();
  beginInsertRows({}, static_cast<int>(zeilen_.size()), static_cast<int>(items.size()) - 1);
  for (std::size_t i = zeilen_.size(); i < items.size(); ++i) zeilen_.push_back(erfassen(std::move(items[i]), lauf));
  endInsertRows();
}

void TransferModell::zeilenGeaendert() {
  // A running timer is not restarted; otherwise a steady stream of reports would keep pushing the
  // tick back and nothing would be repainted.
  if (!takt_.isActive()) takt_.start();
}

int TransferModell::aktualisieren() {
  const LaufZustand lauf = lauf_();
  // The fill of the current row depends on the run's state as well as on the
  // row: when that changed, every row is compared.
  const bool laufAnders = lauf.aktuell != letzterLauf_.aktuell || lauf.laeuft != letzterLauf_.laeuft ||
                          lauf.fortschrittAnzeigen != letzterLauf_.fortschrittAnzeigen ||
                          lauf.gestoppt != letzterLauf_.gestoppt;
  letzterLauf_ = lauf;
  std::vector<std::pair<int, int>> zellen;  // (row, column); column -1: the text columns
  for (std::size_t i = 0; i < zeilen_.size(); ++i) {
    Zeile& z = zeilen_[i];
    const core::TTransferListeItem& row = *z.item;
    const std::uint64_t version = row.Version();
    if (version == z.version && !laufAnders) continue;
    const core::ItemStatus status = row.Status();
    const Fuellung f = fuellung(row, lauf);
    const bool balken = f == Fuellung::Balken;
    const int position = balken ? row.FortschrittPosition() : 0;
    const int maximum = balken ? row.FortschrittMax() : 0;
    const std::size_t texte = version == z.version ? z.texte : texteHash(row);
    const int r = static_cast<int>(i);
    if (status != z.status) zellen.emplace_back(r, Status);
    if (f != z.fuellung || position != z.position || maximum != z.maximum) zellen.emplace_back(r, Fortschritt);
    if (texte != z.texte) zellen.emplace_back(r, -1);
    z.version = version;
    z.status = status;
    z.fuellung = f;
    z.position = position;
    z.maximum = maximum;
    z.texte = texte;
  }
  zellenMelden(zellen);
  return static_cast<int>(zellen.size());
}

void TransferModell::zellenMelden(const std::vector<std::pair<int, int>>& zellen) {
  // One report per cell: a view repaints exactly that cell's rectangle.
  for (const auto& [r, s] : zellen) {
    if (s < 0) {
      emit dataChanged(index(r, Name), index(r, SpaltenAnzahl - 1), {Qt::DisplayRole});
      continue;
    }
    const QModelIndex i = index(r, s);
    emit dataChanged(i, i, {Qt::DisplayRole, kFuellungRolle});
  }
}

}  // namespace zelvarin::app
