#pragma once
// The test screen, "Painel de ensaio": renders the run's panel state and forwards the operator's
// clicks to the run. The run itself (ExecucaoEnsaio) lives here and knows nothing of widgets.
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/blocos.h"
#include "run/execucao_ensaio.h"

namespace korva {

class BotaoArredondado;

// The curve canvas. It paints its background; the curve is drawn on it by the live-curve code.
class CanvasCurvaEnsaio : public QWidget {
  Q_OBJECT
 public:
  explicit CanvasCurvaEnsaio(QWidget* parent);
  void redesenhar() { update(); }

 protected:
  void paintEvent(QPaintEvent* e) override;
};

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

  // For the parts that fill in the screen (curve, rate card, automatic start, layout) and tests.
  CanvasCurvaEnsaio* canvas_curva() const { return canvas_curva_; }
  CanvasMedidorTaxa* canvas_medidor() const { return canvas_medidor_; }
  QFrame* card_curva() const { return card_curva_; }
  QFrame* card_taxa() const { return card_taxa_; }
  QFrame* card_resultado() const { return card_resultado_; }
  QWidget* rodape() const { return rodape_; }
  QLabel* label_identificacao() const { return identificacao_; }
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

 private:
  void montar_card_curva(QWidget* pai);
  void montar_card_taxa(QWidget* pai);
  void montar_card_resultado(QWidget* pai);
  void montar_rodape(QWidget* pai);
  void passo_loop();

  std::unique_ptr<ExecucaoEnsaio> execucao_;
  ApresentadorErro apresentador_;
  QTimer loop_;
  bool loop_ligado_ = false;

  TopBar* topbar_ = nullptr;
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
