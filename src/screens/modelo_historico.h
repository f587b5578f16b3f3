#pragma once
// The history's table as a Qt item model over the rows of one read (indice_historico): which
// rows are listed, what each cell shows, the check column from the screen's marks.
#include <QtCore/QAbstractTableModel>  // Qt Core: the model needs no widget
#include <set>

#include "screens/indice_historico.h"

namespace korva {

class ModeloHistorico : public QAbstractTableModel {
  Q_OBJECT
 public:
  // `marcados` is read to draw the check column; it must outlive the model.
  explicit ModeloHistorico(const std::set<long long>& marcados, QObject* parent = nullptr);

  // Replaces the rows with those read and lists none until filtered.
  void aplicar(IndiceHistorico leitura);
  // Reads and applies. When the source fails, the model is left empty and the error passes on.
  void carregar(const FonteHistorico& fonte, const std::set<long long>& arquivados);
  void limpar();
  // Lists the rows that pass filtrar_indice_historico; returns how many are listed.
  int filtrar(const QString& status, const QString& tipo, const QString& termo);

  int total() const { return int(indice_.linhas.size()); }
  long long id_da_linha(int linha) const;
  bool arquivado(int linha) const;
  int linha_do_id(long long id) const;  // -1 when not listed
  QString texto(int linha, int coluna) const;
  // The check glyph of one listed row, or of every listed row, was changed.
  void marcacao_alterada(int linha);
  void marcacoes_alteradas();

  int rowCount(const QModelIndex& pai = {}) const override;
  int columnCount(const QModelIndex& pai = {}) const override;
  QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
  QVariant headerData(int secao, Qt::Orientation orientacao,
                      int papel = Qt::DisplayRole) const override;

 private:
  const std::set<long long>& marcados_;
  IndiceHistorico indice_;
  std::vector<std::uint32_t> visiveis_;  // indices into indice_.linhas, in order
};

}  // namespace korva
