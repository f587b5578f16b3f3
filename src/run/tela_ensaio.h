#pragma once
// The test screen, "Painel de ensaio": renders the run's panel state and forwards the operator's
// clicks to the run. The run itself (ExecucaoEnsaio) lives here and knows nothing of widgets.
#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "widgets/blocos.h"
#include "run/execucao_ensaio.h"
#include "run/grafico_ensaio.h"

class QScrollArea;
class QVBoxLayout;

namespace korva {

class BotaoArredondado;

// How the curve card and the rate card share their row.
enum class ArranjoCartoes {
  SoCurva,       // rate card hidden: the curve card takes the whole row
  Empilhados,    // rate card under the curve card, across the width
  LadoALado2x1,  // side by side, weights 2 and 1
  LadoALado3x1,  // side by side, weights 3 and 1
};

// How the footer places the status block, the run buttons and the report buttons.
enum class ArranjoRodape {
  TresLinhas,  // status; run buttons in a 2 x 2 grid; report buttons stacked
  DuasLinhas,  // status; run buttons left and report buttons right on one row
  Lateral,     // status on the left over two rows; run buttons and report buttons on the right
  Compacto,    // status; run buttons on one row; report buttons on one row (short windows)
  Apertado,    // status with the report buttons stacked at its right; run buttons on one row
};

// The arrangement of the test screen for one window size.
struct ArranjoEnsaio {
  ArranjoCartoes cartoes = ArranjoCartoes::LadoALado3x1;
  bool resultados_uma_linha = true;  // else two per row, the third alone in the second
  ArranjoRodape rodape = ArranjoRodape::Lateral;
  int altura_curva = 215;        // the curve canvas's height from the height rules
  bool curva_estica = false;     // the curve card takes the spare height (narrow windows)
  int pontos_taxa = 22;          // the current rate's font size
  int quebra_identificacao = 0;  // width at which the identification line wraps
  int quebra_referencia = 0;     // width at which the rate reference line wraps (0: hidden)
  // 0: the rules as they are. When the window is too short for them: 1 half the vertical
  // margins; 2 tight margins and no subtitles; 3 also the compact top bar; 4 also the narrow
  // arrangements folded into the wide ones and no card titles; 5 also the identification in the
  // top bar and the other trims of aplicar_minimo; 6 also a vertical scroll bar, the last
  // resort of a window too small for all.
  int nivel = 0;
  bool operator==(const ArranjoEnsaio&) const = default;
};

// The arrangement the width and height rules give (level 0). `altura` < 0: no height known.
ArranjoEnsaio arranjo_ensaio_por_tamanho(int largura, int altura, bool taxa_visivel);

// The curve canvas of the test screen is the stress-time chart, fed from the run's histories.
using CanvasCurvaEnsaio = GraficoEnsaio;

// The loading-rate gauge canvas, redrawn on resize with the current rate.
class CanvasMedidorTaxa : public QWidget {
  Q_OBJECT
 public:
  explicit CanvasMedidorTaxa(QWidget* parent);
  void definir(double taxa, std::optional<double> min, std::optional<double> max);
  double taxa() const { return taxa_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  double taxa_ = 0.0;
  std::optional<double> min_, max_;
};

class TelaEnsaio : public QWidget, public ObservadorEnsaio {
  Q_OBJECT
 public:
  // Shows an error dialog; the default is a modal QMessageBox::critical over the screen.
  using ApresentadorErro = std::function<void(const QString& titulo, const QString& texto)>;

  TelaEnsaio(QWidget* parent, std::function<void()> abrir_inicio,
             const std::function<void(QLabel*)>& registrar_status, FontesEnsaio fontes = {});
  ~TelaEnsaio() override;

  ExecucaoEnsaio& execucao() { return *execucao_; }
  TopBar* topbar() const { return topbar_; }

  void definir_identificacao(const QString& texto);
  void definir_apresentador_erro(ApresentadorErro apresentador);

  // The 100 ms loop: one pass of the run, re-armed after each pass (also after a failing one),
  // so a dialog opened inside a pass holds the next pass until it closes.
  void iniciar_loop();
  void parar_loop();
  bool loop_ativo() const { return loop_ligado_; }
  bool loop_armado() const { return loop_.isActive(); }  // the next pass is scheduled

  // Re-reads the run's panel state into the widgets.
  void renderizar();

  // Redraws the run's curve (only the canvas is repainted).
  void desenhar_grafico();
  // Shows or hides the rate card (the new-test form passes the test's "mostrar_taxa_carregamento",
  // true when missing). Only the display changes: the rate is still computed and recorded.
  void aplicar_visibilidade_taxa_ensaio(bool mostrar = true);
  bool taxa_visivel() const { return taxa_visivel_; }
  // Arranges the screen for the given size (`altura` < 0: the current height); called on every
  // resize.
  void layout_ensaio_responsivo(int largura, int altura = -1);
  const ArranjoEnsaio& arranjo() const { return arranjo_; }

  // For the parts that fill in the screen (curve, rate card, automatic start, layout) and tests.
  CanvasCurvaEnsaio* canvas_curva() const { return canvas_curva_; }
  CanvasMedidorTaxa* canvas_medidor() const { return canvas_medidor_; }
  QFrame* card_curva() const { return card_curva_; }
  QFrame* card_taxa() const { return card_taxa_; }
  QFrame* card_resultado() const { return card_resultado_; }
  QWidget* rodape() const { return rodape_; }
  QLabel* label_identificacao() const { return identificacao_; }
  // The whole identification (the label may show it shortened in the tightest window).
  QString texto_identificacao() const;
  QLabel* label_status() const { return status_; }
  QLabel* label_resultado() const { return linha_resultado_; }
  QLabel* label_carga() const { return carga_; }
  QLabel* label_forca() const { return forca_; }
  QLabel* label_resistencia() const { return resistencia_; }
  QLabel* label_taxa() const { return taxa_; }
  QLabel* label_faixa() const { return faixa_; }
  QLabel* label_orientacao() const { return orientacao_; }
  QLabel* label_tendencia() const { return tendencia_; }
  QLabel* label_media() const { return media_; }
  QLabel* label_dentro_faixa() const { return dentro_faixa_; }
  QLabel* label_referencia() const { return referencia_; }
  QLabel* label_status_auto() const { return status_auto_; }
  QCheckBox* check_inicio_automatico() const { return check_auto_; }
  QLabel* link_ajustar() const { return link_ajustar_; }
  BotaoArredondado* botao_novo() const { return novo_; }
  BotaoArredondado* botao_iniciar() const { return iniciar_; }
  BotaoArredondado* botao_finalizar() const { return finalizar_; }
  BotaoArredondado* botao_salvar() const { return salvar_; }
  BotaoArredondado* botao_relatorio_individual() const { return relatorio_individual_; }
  BotaoArredondado* botao_relatorio_grupo() const { return relatorio_grupo_; }

 Q_SIGNALS:
  void novo_solicitado();  // "← NOVO": the run has stopped; show the new-test form
  void salvar_solicitado();
  void relatorio_individual_solicitado();
  void relatorio_grupo_solicitado();
  void atualizar_status_conexao();  // the run asks for the connection status to be refreshed
  // Only the operator's click: setting the box from the settings file does not emit it.
  void inicio_automatico_alternado(bool ligado);
  void ajustar_inicio_automatico_solicitado();

 protected:
  // ObservadorEnsaio
  void painel_alterado() override { renderizar(); }
  void curva_alterada() override;
  void status_conexao_solicitado() override { Q_EMIT atualizar_status_conexao(); }
  void erro_ensaio(const QString& titulo, const QString& texto) override;

  bool eventFilter(QObject* alvo, QEvent* evento) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void montar_card_curva(QWidget* pai);
  void montar_card_taxa(QWidget* pai);
  void montar_card_resultado(QWidget* pai);
  void montar_rodape(QWidget* pai);
  void passo_loop();
  void aplicar_arranjo(const ArranjoEnsaio& a);
  void aplicar_densidade(int densidade);
  void aplicar_minimo(bool minimo);
  void definir_altura_curva(int altura);
  int altura_necessaria(int largura);
  int altura_conteudo(int largura);
  void atualizar_larguras_minimas();

  std::unique_ptr<ExecucaoEnsaio> execucao_;
  ApresentadorErro apresentador_;
  QTimer loop_;
  bool loop_ligado_ = false;

  bool taxa_visivel_ = true;
  ArranjoEnsaio arranjo_;
  bool arranjo_aplicado_ = false;
  bool minimo_ = false;
  QBoxLayout* linha_auto_ = nullptr;
  QBoxLayout* cabeca_taxa_ = nullptr;
  QLabel* legenda_taxa_ = nullptr;
  // -1 not applied yet; 0..2 the level's margins, 3 no card titles, 4 the tightest.
  int densidade_ = -1;
  bool arranjando_ = false;
  std::vector<QWidget*> caixas_estaveis_;  // holders of the labels that change every sample

  TopBar* topbar_ = nullptr;
  QScrollArea* rolagem_ = nullptr;
  QWidget* conteudo_ = nullptr;
  QVBoxLayout* layout_conteudo_ = nullptr;
  QGridLayout* grade_cartoes_ = nullptr;
  QGridLayout* grade_resultados_ = nullptr;
  QGridLayout* grade_rodape_ = nullptr;
  QGridLayout* grade_botoes_ = nullptr;
  QGridLayout* grade_relatorios_ = nullptr;
  QWidget* bloco_status_ = nullptr;
  QWidget* botoes_ = nullptr;
  QWidget* relatorios_ = nullptr;
  QWidget* cabecalho_resultado_ = nullptr;
  QLabel* nota_resultado_ = nullptr;
  QWidget* caixas_resultado_[3] = {};
  QWidget* titulo_curva_ = nullptr;
  QWidget* titulo_taxa_ = nullptr;
  QWidget* corpo_curva_ = nullptr;
  QWidget* corpo_taxa_ = nullptr;
  QLabel* identificacao_ = nullptr;
  QFrame* card_curva_ = nullptr;
  QFrame* card_taxa_ = nullptr;
  QFrame* card_resultado_ = nullptr;
  QWidget* rodape_ = nullptr;
  CanvasCurvaEnsaio* canvas_curva_ = nullptr;
  CanvasMedidorTaxa* canvas_medidor_ = nullptr;
  QLabel* taxa_ = nullptr;
  QLabel* faixa_ = nullptr;
  QLabel* orientacao_ = nullptr;
  QLabel* tendencia_ = nullptr;
  QLabel* media_ = nullptr;
  QLabel* dentro_faixa_ = nullptr;
  QLabel* referencia_ = nullptr;
  QLabel* carga_ = nullptr;
  QLabel* forca_ = nullptr;
  QLabel* resistencia_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* linha_resultado_ = nullptr;
  QCheckBox* check_auto_ = nullptr;
  QLabel* status_auto_ = nullptr;
  QLabel* link_ajustar_ = nullptr;
  BotaoArredondado* novo_ = nullptr;
  BotaoArredondado* iniciar_ = nullptr;
  BotaoArredondado* finalizar_ = nullptr;
  BotaoArredondado* salvar_ = nullptr;
  BotaoArredondado* relatorio_individual_ = nullptr;
  BotaoArredondado* relatorio_grupo_ = nullptr;
};

}  // namespace korva
