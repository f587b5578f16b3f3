#pragma once
// The N1500 diagnostics window: the technician finds the indicator's port, sets the link
// parameters, tests the link, watches the load live with the raw register beside it, and saves
// the link settings the acquisition service reads. The exchanges run on a worker of their own
// (press/diagnostico_link.h), so the window keeps answering while the indicator is silent.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "press/diagnostico_link.h"

class QGridLayout;
class QScrollArea;

namespace korva {

class BotaoArredondado;
class N1500HardwareService;

namespace diagnostico_n1500 {

inline const QString TITULO_JANELA = QStringLiteral("KDX Korva · Diagnóstico N1500");

// Asks where to save the log; "" when the technician gave up.
using EscolherArquivoLog = std::function<QString(QWidget* pai, const QString& sugestao)>;

// What the window needs from outside; every field has a real default.
struct DependenciasDiagnostico {
  QString caminho_config;           // "" = caminho_config_n1500()
  FabricaClienteN1500 fabrica;      // empty = N1500Client
  ListadorPortas listador;          // empty = the process-wide port lister
  EscolherArquivoLog escolher_log;  // empty = the system's save dialog
  int intervalo_leitura_ms = 200;   // pause after each completed reading
};

// The window's contents, built inside `root` (which it fills). Closing `root` runs fechar();
// `ao_fechar` is called once the window is gone and the worker has closed the port.
class DiagnosticoN1500App : public QWidget {
  Q_OBJECT
 public:
  DiagnosticoN1500App(QWidget* root, std::function<void()> ao_fechar,
                      DependenciasDiagnostico dependencias = {});
  ~DiagnosticoN1500App() override;

  // Lists the ports again (CP210x first), keeping the selection while it is still there.
  void atualizar_portas(bool silencioso = false);
  // Writes the six fields as typed; true when written.
  bool salvar_parametros();
  void testar_conexao();
  void alternar_leitura();
  void iniciar_leitura();
  void parar_leitura();
  // Once only: stops the reading, destroys the window, and hands the worker its end.
  void fechar();
  // "SALVAR LOG": the log to a text file the technician chooses.
  bool salvar_log();

  // One column below 900 px of scrolling area, two from there.
  void aplicar_layout(int largura);
  bool duas_colunas() const { return duas_colunas_; }

  QComboBox* combo_porta() const { return porta_; }
  QComboBox* combo_baud() const { return baud_; }
  QComboBox* combo_paridade() const { return paridade_; }
  QComboBox* combo_casas() const { return casas_; }
  QLineEdit* campo_endereco() const { return endereco_; }
  QLineEdit* campo_timeout() const { return timeout_; }
  QLabel* badge() const { return badge_; }
  QString texto_badge() const { return status_; }
  QLabel* label_valor() const { return valor_; }
  QLabel* label_bruto() const { return bruto_; }
  QLabel* label_contadores() const { return linha_contadores_; }
  QPlainTextEdit* area_log() const { return log_; }
  QStringList linhas_log() const;
  BotaoArredondado* botao_atualizar() const { return atualizar_; }
  BotaoArredondado* botao_testar() const { return testar_; }
  BotaoArredondado* botao_leitura() const { return leitura_; }
  BotaoArredondado* botao_fechar() const { return fechar_; }
  BotaoArredondado* botao_salvar() const { return salvar_; }
  BotaoArredondado* botao_salvar_log() const { return salvar_log_; }
  QScrollArea* rolagem() const { return rolagem_; }
  const ContadoresLink& contadores() const { return contadores_; }
  bool leitura_ativa() const { return ativa_; }
  bool teste_em_curso() const { return testes_pendentes_ > 0; }
  // The inputs and buttons in their keyboard order.
  std::vector<QWidget*> ordem_tab() const;

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override;
  void showEvent(QShowEvent* evento) override;

 private:
  void montar();
  QWidget* montar_cabecalho(QWidget* pai);
  QWidget* montar_parametros(QWidget* pai);
  QWidget* montar_leitura(QWidget* pai);
  QWidget* montar_log(QWidget* pai);
  QWidget* montar_rodape_botoes(QWidget* pai);
  void preencher(const Json& dados);
  CamposN1500 campos() const;
  void definir_status(const QString& texto);
  void registrar(const QString& mensagem);
  bool salvar_dados(const Json& dados);
  void mostrar_leitura(const LeituraPV& leitura, int casas);
  void contar(const ResultadoTroca& r);
  void ao_resultado(const ResultadoTroca& r);
  void ler_agora();
  void rolar(int unidades);

  QWidget* root_;
  std::function<void()> ao_fechar_;
  DependenciasDiagnostico dep_;
  QString caminho_config_;
  std::unique_ptr<TrocasN1500> trocas_;
  ContadoresLink contadores_;
  std::map<QString, PortaSerialInfo> portas_;

  // The reading: active once its port opened; `sessao_` tells its results from those of an
  // earlier one still on their way.
  bool ativa_ = false;
  bool abrindo_ = false;
  long long sessao_ = 0;
  long long ultima_sessao_ = 0;
  bool leu_nesta_sessao_ = false;  // the indicator answered since this reading's port opened
  Json dados_leitura_;
  QTimer proxima_leitura_;
  int testes_pendentes_ = 0;
  Json dados_teste_;
  bool fechando_ = false;
  bool primeira_exibicao_ = true;
  bool duas_colunas_ = true;
  QString status_;

  QScrollArea* rolagem_ = nullptr;
  QGridLayout* grade_ = nullptr;
  QWidget* cabecalho_ = nullptr;
  QWidget* card_parametros_ = nullptr;
  QWidget* card_leitura_ = nullptr;
  QWidget* card_log_ = nullptr;
  QWidget* botoes_rodape_ = nullptr;
  QLabel* nota_cabecalho_ = nullptr;
  QLabel* aviso_ = nullptr;
  QLabel* nota_rodape_ = nullptr;
  QLabel* badge_ = nullptr;
  QComboBox* porta_ = nullptr;
  QComboBox* baud_ = nullptr;
  QComboBox* paridade_ = nullptr;
  QComboBox* casas_ = nullptr;
  QLineEdit* endereco_ = nullptr;
  QLineEdit* timeout_ = nullptr;
  QLabel* valor_ = nullptr;
  QLabel* bruto_ = nullptr;
  QLabel* linha_contadores_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  BotaoArredondado* atualizar_ = nullptr;
  BotaoArredondado* testar_ = nullptr;
  BotaoArredondado* leitura_ = nullptr;
  BotaoArredondado* salvar_log_ = nullptr;
  BotaoArredondado* fechar_ = nullptr;
  BotaoArredondado* salvar_ = nullptr;
};

// Stops `servico` (remembering whether it was running), opens the window modal over `pai`'s
// window, placed for its monitor, and returns it; it deletes itself when closed. Once the window
// is gone and its port closed, a service that was running is started again, also when its stop
// gave up waiting on a blocked request.
QWidget* abrir_janela(QWidget* pai, N1500HardwareService* servico,
                      DependenciasDiagnostico dependencias = {});

// The window as a program of its own, without an acquisition service: runs the caller's
// QApplication until the window is closed and its port released; returns the loop's code.
int executar_diagnostico_sozinho();

}  // namespace diagnostico_n1500
}  // namespace korva
