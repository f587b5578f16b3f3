#pragma once
// The window in which the technician keeps the local mirror of the N1500's panel parameters, and
// from which the link diagnostics and the calibration assistant are opened. Saving writes the
// configuration file (and the decimal places into the link settings) and hands the record written
// to whoever opened the window.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "base/arquivo_json.h"
#include "settings/configuracao_equipamento.h"

class QScrollArea;

namespace korva {

class BotaoArredondado;
class N1500HardwareService;

class JanelaConfiguracaoEquipamento : public QDialog {
  Q_OBJECT
 public:
  using AoSalvar = std::function<void(const Json& config)>;
  // The completion hook the calibration assistant calls after it registered a procedure.
  using AoFinalizarCalibracao = std::function<void(const Json& config, const Json& registro)>;
  // How the two tools are opened over this window (tests put their own in).
  using AbrirDiagnostico = std::function<void(QWidget* pai, N1500HardwareService* servico)>;
  using AbrirAssistente = std::function<void(QWidget* pai, N1500HardwareService* servico,
                                             AoFinalizarCalibracao ao_finalizar)>;

  JanelaConfiguracaoEquipamento(QWidget* pai, AoSalvar ao_salvar, N1500HardwareService* servico,
                                QString caminho = configuracao_equipamento::caminho_configuracao(),
                                QString caminho_comunicacao = caminho_config_n1500());

  // Checks the fields, saves and hands the record to `ao_salvar`; then confirms with a message
  // and/or closes. Nothing on a failed check or write (the warning says why).
  std::optional<Json> salvar(bool fechar, bool confirmar);
  // Picking a capacity: its suggested IN.HI, with the chosen mask's decimals, when there is one.
  void escolher_capacidade(const QString& texto);
  // "ABRIR DIAGNÓSTICO N1500 / RS-485" and "ABRIR ASSISTENTE DE CALIBRAÇÃO": a silent save first.
  void abrir_diagnostico();
  void abrir_assistente();
  // The calibration card from a record (the assistant's, or the file's).
  void atualizar_calibracao(const Json& config);

  void definir_abridores(AbrirDiagnostico diagnostico, AbrirAssistente assistente);

  QLineEdit* campo_identificacao() const { return identificacao_; }
  QComboBox* combo_capacidade() const { return capacidade_; }
  QComboBox* combo_in_type() const { return in_type_; }
  QComboBox* combo_mascara() const { return mascara_; }
  QLineEdit* campo_in_lol() const { return in_lol_; }
  QLineEdit* campo_in_kil() const { return in_kil_; }
  QCheckBox* caixa_zero_automatico() const { return zero_automatico_; }
  QLineEdit* campo_a_z_ran() const { return a_z_ran_; }
  QComboBox* combo_f_func() const { return f_func_; }
  QLabel* label_referencias() const { return referencias_; }
  QLabel* label_ultima_calibracao() const { return ultima_calibracao_; }
  QLabel* label_classe() const { return classe_; }
  // The line that says the file could not be read (hidden when it could).
  QLabel* label_arquivo_ilegivel() const { return aviso_arquivo_; }
  BotaoArredondado* botao_assistente() const { return assistente_; }
  BotaoArredondado* botao_diagnostico() const { return diagnostico_; }
  BotaoArredondado* botao_cancelar() const { return cancelar_; }
  BotaoArredondado* botao_salvar() const { return salvar_; }
  QScrollArea* rolagem() const { return rolagem_; }
  // The inputs and buttons in their keyboard order.
  std::vector<QWidget*> ordem_tab() const;

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override;
  void keyPressEvent(QKeyEvent* evento) override;
  void resizeEvent(QResizeEvent* evento) override;
  void showEvent(QShowEvent* evento) override;

 private:
  void montar();
  void preencher(const Json& config);
  void mostrar_ilegivel(const std::optional<ArquivoIlegivel>& ilegivel);
  void rolar(int unidades);

  AoSalvar ao_salvar_;
  N1500HardwareService* servico_;
  QString caminho_;
  QString caminho_comunicacao_;
  AbrirDiagnostico abrir_diagnostico_;
  AbrirAssistente abrir_assistente_;
  bool primeira_exibicao_ = true;

  QScrollArea* rolagem_ = nullptr;
  std::vector<QLabel*> textos_longos_;  // wrapped at the cards' width
  QLineEdit* identificacao_ = nullptr;
  QComboBox* capacidade_ = nullptr;
  QComboBox* in_type_ = nullptr;
  QComboBox* mascara_ = nullptr;
  QLineEdit* in_lol_ = nullptr;
  QLineEdit* in_kil_ = nullptr;
  QCheckBox* zero_automatico_ = nullptr;
  QLineEdit* a_z_ran_ = nullptr;
  QComboBox* f_func_ = nullptr;
  QLabel* referencias_ = nullptr;
  QLabel* ultima_calibracao_ = nullptr;
  QLabel* classe_ = nullptr;
  QLabel* aviso_arquivo_ = nullptr;
  BotaoArredondado* assistente_ = nullptr;
  BotaoArredondado* diagnostico_ = nullptr;
  BotaoArredondado* cancelar_ = nullptr;
  BotaoArredondado* salvar_ = nullptr;
};

// Opens the window modal over `pai`'s window, placed for its monitor, and returns it; it deletes
// itself when closed.
JanelaConfiguracaoEquipamento* abrir_janela_configuracao_equipamento(
    QWidget* pai, JanelaConfiguracaoEquipamento::AoSalvar ao_salvar, N1500HardwareService* servico);

}  // namespace korva
