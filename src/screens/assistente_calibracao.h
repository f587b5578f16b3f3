#pragma once
// The calibration assistant: guides the technician through the N1500's automatic calibration
// (ACALL, ACALH, the P key on the indicator's panel), shows the load the indicator transmits,
// compares it with the reference standard at any number of points and records the procedure.
// The readings come from the acquisition service: the program's when one is given, otherwise one
// of its own that lives as long as the window.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/arquivo_json.h"
#include "settings/calibracao_n1500.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QTableWidget;
class QTimer;
class QBoxLayout;

namespace korva {

class BotaoArredondado;
class N1500HardwareService;

namespace assistente_calibracao {

// The completion hook: the equipment configuration as saved and the record, after a successful
// registration. An exception from it is ignored.
using AoFinalizar = std::function<void(const Json& config_salva, const Json& registro)>;

class AssistenteCalibracao : public QDialog {
  Q_OBJECT
 public:
  // `servico` null: the assistant makes, starts and (on closing) stops its own.
  AssistenteCalibracao(QWidget* pai, N1500HardwareService* servico, AoFinalizar ao_finalizar,
                       calibracao_n1500::CaminhosRegistro caminhos = {});
  ~AssistenteCalibracao() override;

  int etapa() const { return etapa_; }
  bool servico_proprio() const { return static_cast<bool>(proprio_); }
  N1500HardwareService* servico() const { return servico_; }
  std::optional<double> carga() const { return carga_; }
  const Json& eventos() const { return eventos_; }
  const Json& pontos() const { return pontos_; }
  double acall() const { return acall_; }
  double acalh() const { return acalh_; }

  // The stage's actions, as the buttons run them.
  void iniciar();
  void confirmar_acall();
  void confirmar_acalh();
  void voltar();
  void capturar();
  void finalizar();
  // Takes the acquisition snapshot and shows it (the 250 ms refresh).
  void atualizar_leitura();

  QLabel* label_badge() const { return badge_; }
  QLabel* label_nota_servico() const { return nota_servico_; }
  QLabel* label_numero_etapa() const { return numero_etapa_; }
  QLabel* label_titulo_etapa() const { return titulo_etapa_; }
  QLabel* label_instrucao() const { return instrucao_; }
  QLabel* label_aviso() const { return aviso_; }
  QLabel* label_carga() const { return valor_carga_; }
  QLabel* label_porta() const { return porta_; }
  QLabel* label_status_verificacao() const { return status_verificacao_; }
  QLabel* label_resumo() const { return resumo_; }
  QLabel* label_classe() const { return classe_; }
  QLineEdit* campo_acall() const { return campo_acall_; }
  QLineEdit* campo_acalh() const { return campo_acalh_; }
  QLineEdit* campo_responsavel() const { return campo_responsavel_; }
  QLineEdit* campo_padrao() const { return campo_padrao_; }
  BotaoArredondado* botao_voltar() const { return voltar_; }
  BotaoArredondado* botao_avancar() const { return avancar_; }
  BotaoArredondado* botao_capturar() const { return capturar_; }
  QTableWidget* tabela() const { return tabela_; }
  QScrollArea* rolagem() const { return rolagem_; }
  // The inputs and buttons in their keyboard order (the disabled ones are skipped by Tab).
  std::vector<QWidget*> ordem_tab() const;
  // True while the stage card and the live card sit side by side.
  bool lado_a_lado() const { return lado_a_lado_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;  // Escape: the same as the window's close button
  bool eventFilter(QObject* alvo, QEvent* evento) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void montar();
  QWidget* montar_cabecalho(QWidget* pai);
  QWidget* montar_card_etapa(QWidget* pai);
  QWidget* montar_card_carga(QWidget* pai);
  QWidget* montar_card_verificacao(QWidget* pai);
  void mostrar_etapa(int etapa);
  void avancar();
  bool online() const;
  void registrar_evento(const QString& nome, const Json& extras = Json::object());
  void redesenhar_tabela();
  void aplicar_layout(int largura);
  QString ref(double v) const;

  N1500HardwareService* servico_ = nullptr;
  std::unique_ptr<N1500HardwareService> proprio_;
  AoFinalizar ao_finalizar_;
  calibracao_n1500::CaminhosRegistro caminhos_;
  Json config_ = Json::object();

  int etapa_ = 0;
  double acall_ = calibracao_n1500::ACALL_PADRAO;
  double acalh_ = calibracao_n1500::ACALH_PADRAO;
  std::optional<double> carga_;
  QString inicio_;
  Json eventos_ = Json::array();
  Json pontos_ = Json::array();
  bool fechando_ = false;
  bool lado_a_lado_ = true;

  QTimer* timer_ = nullptr;
  QScrollArea* rolagem_ = nullptr;
  QBoxLayout* linha_cards_ = nullptr;
  QLabel* badge_ = nullptr;
  QLabel* nota_servico_ = nullptr;
  QLabel* numero_etapa_ = nullptr;
  QLabel* titulo_etapa_ = nullptr;
  QLabel* instrucao_ = nullptr;
  QLabel* aviso_ = nullptr;
  QLabel* valor_carga_ = nullptr;
  QLabel* porta_ = nullptr;
  QLabel* status_verificacao_ = nullptr;
  QLabel* resumo_ = nullptr;
  QLabel* classe_ = nullptr;
  QLineEdit* campo_acall_ = nullptr;
  QLineEdit* campo_acalh_ = nullptr;
  QLineEdit* campo_responsavel_ = nullptr;
  QLineEdit* campo_padrao_ = nullptr;
  BotaoArredondado* voltar_ = nullptr;
  BotaoArredondado* avancar_ = nullptr;
  BotaoArredondado* capturar_ = nullptr;
  QTableWidget* tabela_ = nullptr;
};

// Opens the assistant modal over `pai`'s window, placed in its monitor's work area, and returns
// it; it deletes itself when closed, and `pai` is raised again.
AssistenteCalibracao* abrir_janela(QWidget* pai, N1500HardwareService* servico,
                                   AoFinalizar ao_finalizar);

// The assistant as a program of its own: its own window and acquisition service. The caller owns
// the QApplication; returns when the window has closed.
int executar_assistente_sozinho();

}  // namespace assistente_calibracao
}  // namespace korva
