/*
 * Feeds a Qt table view from one read of the history, kept in indice_. Between the view and the
 * stored rows stands visiveis_, a list of positions in indice_.linhas, and the row numbers used
 * here are positions in that list. A new read replaces indice_ and empties visiveis_, so nothing
 * is listed until filtrar fills it again. The check column is not part of the read: it is drawn
 * from the caller's set of marked ids, so whoever changes that set must call marcacao_alterada or
 * marcacoes_alteradas to have the view repaint.
 */
#include "screens/modelo_historico.h"

#include <QBrush>
#include <QColor>
#include <array>

#include "base/paleta.h"

namespace korva {

namespace {

// Indexed by column number in headerData, so the order must agree with the COLUNA_ constants.
const std::array<QString, NUMERO_COLUNAS_HISTORICO> TITULOS{
    QStringLiteral("✓"),       QStringLiteral("ID"),           QStringLiteral("Status"),
    QStringLiteral("Amostra"), QStringLiteral("Tipo"),         QStringLiteral("Cliente"),
    QStringLiteral("Obra"),    QStringLiteral("Lote / Traço"), QStringLiteral("Data"),
    QStringLiteral("Prensa"),  QStringLiteral("MPa"),          QStringLiteral("% na faixa")};
bool centralizada(int coluna) {
  switch (coluna) {
    case COLUNA_MARCAR:
    case COLUNA_ID:
    case COLUNA_STATUS:
    case COLUNA_DATA:
    case COLUNA_PRENSA:
    case COLUNA_MPA:
    case COLUNA_FAIXA:
      return true;
    default:
      return false;
  }
}

const QString MARCADO = QStringLiteral("☑");
const QString DESMARCADO = QStringLiteral("☐");

}  // namespace

ModeloHistorico::ModeloHistorico(const std::set<long long>& marcados, QObject* parent)
    : QAbstractTableModel(parent), marcados_(marcados) {}

void ModeloHistorico::carregar(const FonteHistorico& fonte, const std::set<long long>& arquivados) {
  try {
    // The read finishes before aplicar opens a model reset, so a source that throws cannot leave a
    // reset half done; limpar then drops the rows of the previous read.
    aplicar(ler_indice_historico(fonte, arquivados));
  } catch (...) {
    limpar();
    throw;
  }
}

void ModeloHistorico::aplicar(IndiceHistorico leitura) {
  beginResetModel();
  indice_ = std::move(leitura);
  // Old positions could lie past the end of the new linhas, so they go within the same reset.
  visiveis_ = {};
  endResetModel();
}

void ModeloHistorico::limpar() {
  beginResetModel();
  indice_ = {};
  visiveis_ = {};
  endResetModel();
}

int ModeloHistorico::filtrar(const QString& status, const QString& tipo, const QString& termo) {
  beginResetModel();
  filtrar_indice_historico(indice_, status, tipo, termo, visiveis_);
  endResetModel();
  return int(visiveis_.size());
}

long long ModeloHistorico::id_da_linha(int linha) const {
  // A row outside the list gives 0: with three rows listed, both -1 and 3 do.
  if (linha < 0 || linha >= int(visiveis_.size())) return 0;
  return indice_.linhas[visiveis_[std::size_t(linha)]].id;
}

bool ModeloHistorico::arquivado(int linha) const {
  if (linha < 0 || linha >= int(visiveis_.size())) return false;
  return indice_.linhas[visiveis_[std::size_t(linha)]].arquivado;
}

int ModeloHistorico::linha_do_id(long long id) const {
  // Scans only the listed rows, so an id that was read but filtered out also gives -1.
  for (std::size_t r = 0; r < visiveis_.size(); ++r)
    if (indice_.linhas[visiveis_[r]].id == id) return int(r);
  return -1;
}

QString ModeloHistorico::texto(int linha, int coluna) const {
  if (linha < 0 || linha >= int(visiveis_.size()) || coluna < 0 ||
      coluna >= NUMERO_COLUNAS_HISTORICO)
    return {};
  const std::size_t i = visiveis_[std::size_t(linha)];
  if (coluna == COLUNA_MARCAR) return marcados_.count(indice_.linhas[i].id) ? MARCADO : DESMARCADO;
  return texto_indice_historico(indice_, i, coluna);
}

void ModeloHistorico::marcacao_alterada(int linha) {
  if (linha < 0 || linha >= int(visiveis_.size())) return;
  const QModelIndex i = index(linha, COLUNA_MARCAR);
  // The mark is a text glyph, not a Qt check state, so DisplayRole is the only role to refresh.
  Q_EMIT dataChanged(i, i, {Qt::DisplayRole});
}

void ModeloHistorico::marcacoes_alteradas() {
  // Without rows the last row would be -1, for which index() gives an invalid index.
  if (visiveis_.empty()) return;
  Q_EMIT dataChanged(index(0, COLUNA_MARCAR), index(int(visiveis_.size()) - 1, COLUNA_MARCAR),
                     {Qt::DisplayRole});
}

int ModeloHistorico::rowCount(const QModelIndex& pai) const {
  // A valid parent is a cell, and the cells of a table have no children.
  return pai.isValid() ? 0 : int(visiveis_.size());
}

int ModeloHistorico::columnCount(const QModelIndex& pai) const {
  return pai.isValid() ? 0 : NUMERO_COLUNAS_HISTORICO;
}

QVariant ModeloHistorico::data(const QModelIndex& indice, int papel) const {
  if (!indice.isValid() || indice.row() >= int(visiveis_.size())) return {};
  switch (papel) {
    case Qt::DisplayRole:
      return texto(indice.row(), indice.column());
    case Qt::TextAlignmentRole:
      return int(centralizada(indice.column()) ? Qt::AlignCenter
                                               : (Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::ForegroundRole:
      if (indice_.linhas[visiveis_[std::size_t(indice.row())]].arquivado)
        return QBrush(QColor(COR_TEXTO_SECUNDARIO));
      return {};
    case Qt::UserRole:
      return id_da_linha(indice.row());
    default:
      return {};
  }
}

QVariant ModeloHistorico::headerData(int secao, Qt::Orientation orientacao, int papel) const {
  if (orientacao != Qt::Horizontal || secao < 0 || secao >= NUMERO_COLUNAS_HISTORICO) return {};
  if (papel == Qt::DisplayRole) return TITULOS[std::size_t(secao)];
  if (papel == Qt::TextAlignmentRole)
    return int(centralizada(secao) ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
  return {};
}

}  // namespace korva
