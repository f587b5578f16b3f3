#pragma once
// What the N1500 diagnostics window does that is not drawing: its local copy of the link
// settings, reading its fields into link parameters, the order of the ports it offers, the link
// counters it shows, and the worker that runs its exchanges with the indicator off the window's
// thread (a silent indicator holds a request for up to twice the time-out).
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "base/arquivo_json.h"
#include "press/comunicacao_n1500.h"
#include "press/hardware_n1500.h"
#include "press/tipos_n1500.h"

namespace korva::diagnostico_n1500 {

// The choices the window offers.
inline const QStringList BAUDS = {"1200",  "2400",  "4800",  "9600",
                                  "19200", "38400", "57600", "115200"};
inline const QStringList PARIDADES = {"N", "E"};
inline const QStringList DP_POS_OPCOES = {"0", "1", "2", "3"};

// ---- Local settings ------------------------------------------------------------------------

// The six keys of the link settings over their defaults, every value as text (a JSON integer 2
// becomes "2"). Other keys are ignored; a missing, unreadable or non-object file gives the
// defaults.
Json carregar_config_local(const QString& caminho = caminho_config_n1500());
// Writes `dados` whole (two-space indent, UTF-8 as it is) through a ".tmp" file and an atomic
// replace, creating the folder when needed. False when that failed (the old file stays). A file
// there that cannot be read is first kept as "{caminho}.{AAAAMMDD-HHMMSS}.corrompido".
bool salvar_config_local(const Json& dados, const QString& caminho = caminho_config_n1500());

// ---- The window's fields -------------------------------------------------------------------

// The fields as typed or chosen.
struct CamposN1500 {
  QString porta;
  QString baudrate;
  QString paridade;
  QString endereco;
  QString casas_decimais;
  QString timeout_s;
};

// The six keys as the trimmed texts of the fields, in the file's order, with no check: what
// "SALVAR PARÂMETROS" writes.
Json dados_dos_campos(const CamposN1500& campos);

struct ConfigLida {
  std::optional<ConfigN1500> config;
  QString erro;  // the operator's message when there is no configuration
};
// The link parameters the fields describe: the address 1..247, the decimals 0..3, a positive
// baud rate, the time-out with a decimal comma accepted (above 0, at most TIMEOUT_MAXIMO_S);
// stop bits 1, data bits 8, one retry. The first field that does not convert gives its message.
ConfigLida ler_campos(const CamposN1500& campos);

// ---- Ports ---------------------------------------------------------------------------------

// CP210x converters first, then by port name.
std::vector<PortaSerialInfo> ordenar_portas(std::vector<PortaSerialInfo> portas);
// The port the list keeps selected: `atual` while still listed, else the first, else "".
QString porta_a_selecionar(const std::vector<PortaSerialInfo>& portas, const QString& atual);
// The log lines of a listing that is not silent.
QStringList mensagens_portas(const std::vector<PortaSerialInfo>& portas);

// ---- Link counters -------------------------------------------------------------------------

// The readings and failures seen while the window is open, and the round trips of the requests
// the indicator answered (readings and exception answers).
class ContadoresLink {
 public:
  // The last AMOSTRAS_MAXIMAS round trips make the median and the 95th percentile.
  static constexpr std::size_t AMOSTRAS_MAXIMAS = 4096;

  void registrar(TipoFalhaN1500 resultado, std::optional<double> ida_volta_s);

  int leituras() const { return leituras_; }
  int tempo_esgotado() const { return tempo_esgotado_; }
  int crc() const { return crc_; }
  int excecoes() const { return excecoes_; }
  int outras() const { return outras_; }
  std::optional<double> ultima_ms() const;
  std::optional<double> mediana_ms() const;
  std::optional<double> p95_ms() const;  // nearest rank
  // "Leituras: 12 · Tempo esgotado: 1 · CRC: 0 · Exceções: 0 · Outras falhas: 0 · Ida e
  // volta: última 18.2 ms · mediana 17.9 ms · p95 25.0 ms"
  QString texto() const;

 private:
  int leituras_ = 0, tempo_esgotado_ = 0, crc_ = 0, excecoes_ = 0, outras_ = 0;
  std::deque<double> amostras_ms_;
};

// ---- Log file ------------------------------------------------------------------------------

// Writes `texto` (UTF-8) to `caminho` all or nothing. On failure returns false and says why in
// `erro`, in Portuguese.
bool gravar_texto_atomico(const QString& caminho, const QString& texto, QString* erro);

// ---- The exchange worker -------------------------------------------------------------------

// The outcome of one command, handed over on the thread that made the worker.
struct ResultadoTroca {
  enum class Tipo { Teste, Abertura, Leitura };
  Tipo tipo = Tipo::Teste;
  long long sessao = 0;  // the reading session of an opening or a reading; 0 for a test
  ConfigN1500 config;    // the parameters the command ran with
  bool ok = false;
  // A test: the client's message. An opening or a reading that failed: the client's error.
  QString mensagem;
  std::optional<LeituraPV> leitura;
  // Whether a PV request went out (a test whose port did not open sends none), what made it
  // fail, and its round trip when the indicator answered.
  bool pediu = false;
  TipoFalhaN1500 falha = TipoFalhaN1500::Nenhuma;
  std::optional<double> ida_volta_s;
};

// A thread that owns the diagnostics' clients and runs their commands one after another, in the
// order given. Results come back as `resultado` signals on the thread that made the object (it
// needs a running event loop there). A command is never interrupted midway, but closing cuts the
// retry of a reading or an opening short, and ending cuts everything short.
class TrocasN1500 : public QObject {
  Q_OBJECT
 public:
  explicit TrocasN1500(FabricaClienteN1500 fabrica = {}, QObject* pai = nullptr);
  // Ends the worker when still running; waits a few seconds at most for it (a request in
  // progress is let go past that and ends on its own, touching only its own state).
  ~TrocasN1500() override;

  // Opens a client of its own, reads the PV once and closes it (the client's testar_comunicacao).
  void testar(const ConfigN1500& config);
  // Opens the reading client (closing any before it).
  void abrir(const ConfigN1500& config, long long sessao);
  // One PV request on the reading client.
  void ler(long long sessao);
  // Closes the reading client, cutting a request of it in progress short.
  void fechar();
  // Cuts everything short, drops what waits, closes the port and ends the thread; `encerrado`
  // follows once the port is closed. Nothing is taken after it.
  void encerrar();
  bool encerrado_ja() const { return encerrado_; }

  struct Nucleo;  // shared with the thread, which may outlive this object

 Q_SIGNALS:
  void resultado(const korva::diagnostico_n1500::ResultadoTroca& r);
  void encerrado();

 private:
  friend struct Nucleo;
  void receber_fim();

  std::shared_ptr<Nucleo> nucleo_;
  std::thread thread_;
  bool encerrado_ = false;
};

}  // namespace korva::diagnostico_n1500
