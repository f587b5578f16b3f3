#pragma once
// The link settings file, the automatic search for the indicator on CP210x ports and the
// acquisition service: a worker thread that reads the load five times a second and publishes the
// latest reading as a snapshot for the rest of the program.
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/arquivo_json.h"
#include "press/comunicacao_n1500.h"
#include "press/tipos_n1500.h"

namespace korva {

// The six keys of "comunicacao_n1500.json" with their defaults, in file order.
extern const Json CONFIG_PADRAO;

// PASTA_DADOS()/comunicacao_n1500.json
QString caminho_config_n1500();

// The defaults, overwritten by each of the six keys the file holds. A missing file, broken JSON
// or anything but an object gives the defaults.
Json carregar_dados_hardware(const QString& caminho = caminho_config_n1500());

// The link parameters the settings describe for `porta`, or nothing when the port is empty or a
// value does not convert. `timeout_s` replaces the file's time-out when given.
std::optional<ConfigN1500> config_de_dados(const Json& dados, const QString& porta,
                                           std::optional<double> timeout_s = std::nullopt);

// Writes the file with "porta" set to `porta` (trimmed) and the other keys from `dados_base`, or
// from the file when `dados_base` is empty, over the defaults. False on an empty port, on a file
// that exists but cannot be read (never replaced by defaults), or any write failure (the old file
// then stays as it was).
bool salvar_porta_detectada(const QString& porta, const Json& dados_base = Json(),
                            const QString& caminho = caminho_config_n1500());

std::optional<ConfigN1500> carregar_config_hardware(
    const QString& caminho = caminho_config_n1500());

// The indicator's decimal point goes from 0 to 3; a time-out past a few seconds only hides a
// dead link.
inline constexpr int CASAS_DECIMAIS_MAXIMAS = 3;
inline constexpr double TIMEOUT_MAXIMO_S = 10.0;

// The link settings of one pass, as the file holds them.
struct AvaliacaoConfigN1500 {
  Json dados;                         // the file's keys over the defaults
  std::optional<ConfigN1500> config;  // usable as it is
  // Why it is not, for the status line: a file that exists but cannot be read, or a value that
  // does not convert or is out of range. Empty when only the port is missing.
  QString problema;
  // Only a missing port may be looked for: anything else is the user's to mend, and a search
  // would save over it.
  bool pode_procurar = false;
};
AvaliacaoConfigN1500 avaliar_config_n1500(const QString& caminho = caminho_config_n1500());

struct ResultadoBuscaN1500 {
  std::optional<ConfigN1500> config;
  std::optional<LeituraPV> leitura;
  QString mensagem;
};

// Tries the CP210x ports one at a time (the saved port first, eight at most, `porta_ignorar`
// passed over) and returns the first on which an N1500 answers. `portas` replaces the system's
// listing; `cancelado` is asked before each port.
ResultadoBuscaN1500 localizar_n1500_cp210x(
    const Json& dados_base = Json(), const QString& porta_ignorar = {},
    const FabricaClienteN1500& fabrica = {},
    const std::optional<std::vector<PortaSerialInfo>>& portas = std::nullopt,
    const std::function<bool()>& cancelado = {}, const QString& caminho = caminho_config_n1500());

// The configuration's fields as (name, value) pairs sorted by name; equal signatures need no
// reconnection.
using AssinaturaConfig = std::vector<std::pair<QString, QString>>;
std::optional<AssinaturaConfig> assinatura_config(const std::optional<ConfigN1500>& config);

// What the service needs from outside; every field has a real default.
struct DependenciasN1500 {
  QString caminho_config;       // "" = caminho_config_n1500()
  FabricaClienteN1500 fabrica;  // empty = N1500Client
  ListadorPortas listador;      // empty = the process-wide port lister
};

// The worker's pauses, in seconds.
struct IntervalosN1500 {
  double leitura_s = 0.2;       // after a good reading
  double reconexao_s = 1.5;     // after a failure
  double autodeteccao_s = 4.0;  // least time between two automatic searches
  double sem_config_s = 0.75;   // between passes while nothing is configured
};

class N1500HardwareService {
 public:
  explicit N1500HardwareService(IntervalosN1500 intervalos = {},
                                DependenciasN1500 dependencias = {});
  ~N1500HardwareService();
  N1500HardwareService(const N1500HardwareService&) = delete;
  N1500HardwareService& operator=(const N1500HardwareService&) = delete;

  // Starts the worker "KDX-N1500" unless one is running.
  void start();
  // Asks the worker to end and waits up to 4.0 s for it. A worker blocked in a request past that
  // is let go; it ends by itself when the request returns, touching only its own state. The
  // destructor stops too, but does not wait again after a stop that gave up.
  void stop();
  // A copy of the published fields, taken under one lock.
  SnapshotN1500 snapshot() const;
  // True while a worker thread has not ended (a worker blocked in a request after a stop that
  // gave up waiting still counts).
  bool worker_vivo() const;
  // Worker threads of every service in the process not yet ended: the program's exit ends
  // without static destructors while one is left, so it can touch nothing being torn down.
  static int workers_no_processo();

  static constexpr double ESPERA_PARADA_S = 4.0;

  struct Nucleo;  // state shared with the worker threads; outlives the service if need be

 private:
  std::shared_ptr<Nucleo> nucleo_;
  std::thread thread_;
};

}  // namespace korva
