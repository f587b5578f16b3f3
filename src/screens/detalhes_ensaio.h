#pragma once
// The detail window of a saved test: its data beside its stress-time curve. Everything is read
// when the window opens; afterwards it reads nothing (the curve is redrawn from the lists taken
// then). Not modal: several can be open beside the main window.
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "base/registro_ensaio.h"
#include "rules/controle_cp.h"
#include "rules/resumo_controle_cp.h"
#include "screens/exportacao_historico.h"
#include "storage/diario_ensaios.h"

class QGridLayout;
class QLabel;
class QScrollArea;

namespace korva {

class GraficoEnsaio;

// A label of the data card and its value (already through texto_seguro).
using LinhaDetalhe = std::pair<QString, QString>;

// What the window shows, as read from the database.
struct DadosDetalhes {
  RegistroEnsaio ensaio;
  std::optional<controle_cp::DadosControleCp> controle;  // cylinder types only
  // The statistical control of the test's lot, as its group report shows it.
  std::optional<controle_cp::ControleLote> controle_lote;
  std::optional<DadosPaver> paver;
  std::vector<double> tempos;                   // s, in time order
  std::vector<double> resistencias;             // MPa
  std::optional<diario::EntradaDiario> diario;  // the run that produced the test, when journaled
};

// Reads the test, its control or paver record and its curve; nothing when the test is gone.
// Database failures throw.
std::optional<DadosDetalhes> ler_detalhes_ensaio(long long id_ensaio);

// The data card's rows, in order.
std::vector<LinhaDetalhe> linhas_detalhes(const DadosDetalhes& dados);

// Below this window width the two columns become one.
inline constexpr int LARGURA_ESTREITA_DETALHES = 900;

class DetalhesEnsaio : public QWidget {
  Q_OBJECT
 public:
  // A window owned by `dono`'s window, hidden; abrir() sizes and shows it.
  DetalhesEnsaio(QWidget* dono, DadosDetalhes dados);
  void abrir();

  GraficoEnsaio* grafico() const { return grafico_; }
  const DadosDetalhes& dados() const { return dados_; }
  // The value shown beside a row's label (as given to linhas_detalhes), or nothing.
  std::optional<QString> valor(const QString& rotulo) const;
  // Writes the test's journal entry to a CSV file chosen through `escolher` (empty: the system's
  // dialog); the path written, empty when nothing was.
  QString exportar_diario(const EscolherArquivoCsv& escolher = {});
  bool estreito() const { return estreito_; }
  int largura_quebra() const { return quebra_; }
  // Applies the arrangement for the window's width now.
  void aplicar_responsivo();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  bool eventFilter(QObject* alvo, QEvent* evento) override;

 private:
  void arranjar(bool estreito);
  void definir_quebra(int px);
  void rolar(int delta);

  DadosDetalhes dados_;
  std::vector<LinhaDetalhe> linhas_;
  std::vector<QLabel*> valores_;
  QScrollArea* area_ = nullptr;
  QWidget* pagina_ = nullptr;
  QGridLayout* grade_ = nullptr;
  QWidget* cabecalho_ = nullptr;
  QWidget* card_dados_ = nullptr;
  QWidget* card_curva_ = nullptr;
  GraficoEnsaio* grafico_ = nullptr;
  std::optional<bool> estreito_atual_;
  bool estreito_ = false;
  int quebra_ = 300;
};

}  // namespace korva
