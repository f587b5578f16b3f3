#pragma once
// The test screen, "Painel de ensaio": a view of the run controller. It renders the run's panel
// state, forwards the operator's commands to the controller and arranges itself for the window
// (the arrangement engine is in tela_ensaio_arranjo.cpp).
#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "run/arranjo_ensaio.h"
#include "run/controlador_ensaio.h"
#include "run/grafico_ensaio.h"
#include "run/medidor_taxa.h"
#include "widgets/blocos.h"
#include "widgets/rotulos.h"

class QScrollArea;
class QVBoxLayout;

namespace korva {

class BotaoArredondado;

// The curve canvas of the test screen is the stress-time chart, fed from the run's histories.
using CanvasCurvaEnsaio = GraficoEnsaio;

class TelaEnsaio : public QWidget, public ObservadorEnsaio {
  Q_OBJECT
 public:
  // Shows an error dialog; the default is the program's error dialog over the screen.
  using ApresentadorErro = std::function<void(const QString& titulo, const QString& texto)>;

  // `controlador` outlives the screen.
  TelaEnsaio(QWidget* parent, ControladorEnsaio& controlador, std::function<void()> abrir_inicio,
             const std::function<void(QLabel*)>& registrar_status);
  ~TelaEnsaio() override;

  ControladorEnsaio& controlador() const { return controlador_; }
  TopBar* topbar() const { return topbar_; }

  void definir_identificacao(const QString& texto);
  // Before `acao` ends the test: asks the operator when a run or an unsaved result would be
  // lost (the default answer keeps it). True when nothing is lost or the operator agreed.
  bool confirmar_descarte(AcaoDescarte acao);
  void definir_apresentador_erro(ApresentadorErro apresentador);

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
  // The footer of the arrangement in use may be taller than the one a short window gets: the
  // screen asks only for ALTURA_TELA_MINIMA, and arranges itself for whatever it is given.
  QSize minimumSizeHint() const override;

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
  QLabel* label_titulo_carga() const { return titulo_carga_; }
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
  void relatorio_individual_solicitado();
  void relatorio_grupo_solicitado();
  // "AJUSTAR": the automatic start's dialog is wanted.
  void ajustar_inicio_automatico_solicitado();

 protected:
  // ObservadorEnsaio
  void painel_alterado() override { renderizar(); }
  void curva_alterada() override;
  void erro_ensaio(const QString& titulo, const QString& texto) override;

  bool eventFilter(QObject* alvo, QEvent* evento) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void montar_card_curva(QWidget* pai);
  void montar_card_taxa(QWidget* pai);
  void montar_card_resultado(QWidget* pai);
  void montar_rodape(QWidget* pai);
  void mostrar_ensaio_aberto();
  // The arrangement engine (tela_ensaio_arranjo.cpp).
  void aplicar_arranjo(const ArranjoEnsaio& a);
  void arranjar_cartoes(const ArranjoEnsaio& a);
  void arranjar_taxa_em_colunas(bool colunas);
  void arranjar_resultados(bool uma_linha);
  void arranjar_rodape(ArranjoRodape rodape);
  void soltar_rodape();
  void dispor_botoes_rodape(bool dois_a_dois, bool relatorios_empilhados);
  // The smallest level of concession at which the screen fits `altura` (the curve giving up
  // height within each level); `a` ends as applied.
  bool arranjar_para_altura(ArranjoEnsaio& a, int largura, int altura);
  void rolar_como_ultimo_recurso(ArranjoEnsaio& a, int largura);
  void aplicar_densidade(int densidade);
  void aplicar_minimo(bool minimo);
  void definir_altura_curva(int altura);
  int altura_necessaria(int largura);
  int altura_conteudo(int largura);
  int altura_rodape(int largura);
  void atualizar_larguras_minimas();
  void texto_cresceu();

  ControladorEnsaio& controlador_;
  ExecucaoEnsaio& execucao_;
  ApresentadorErro apresentador_;

  bool taxa_visivel_ = true;
  ArranjoEnsaio arranjo_;
  bool arranjo_aplicado_ = false;
  bool minimo_ = false;
  QBoxLayout* linha_auto_ = nullptr;
  QBoxLayout* cabeca_taxa_ = nullptr;
  QBoxLayout* colunas_taxa_ = nullptr;  // the rate card's two groups, stacked or side by side
  std::array<QVBoxLayout*, 2> grupos_taxa_ = {};
  QBoxLayout* estatisticas_ = nullptr;
  QLabel* legenda_taxa_ = nullptr;
  // -1 not applied yet; 0..2 the level's margins, 3 no card titles, 4 the tightest.
  int densidade_ = -1;
  bool arranjando_ = false;
  std::vector<CaixaRotulo*> caixas_estaveis_;  // holders of the labels that change every sample

  TopBar* topbar_ = nullptr;
  QScrollArea* rolagem_ = nullptr;
  QWidget* conteudo_ = nullptr;
  QVBoxLayout* layout_conteudo_ = nullptr;
  QWidget* base_rodape_ = nullptr;  // the footer's place under the scroll area
  QVBoxLayout* layout_base_rodape_ = nullptr;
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
  RotuloLinhas* identificacao_ = nullptr;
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
  QLabel* titulo_carga_ = nullptr;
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
