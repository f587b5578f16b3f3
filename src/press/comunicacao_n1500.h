#pragma once
// The Modbus RTU link to the N1500 indicator: the client, the serial-port listing with the
// recognition of CP210x converters, and the conversion of the raw PV register into tf.
#include <QString>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "press/tipos_n1500.h"

typedef struct _modbus modbus_t;

namespace korva {

inline constexpr int REGISTRO_PV = 0;
inline constexpr int CP210X_VID = 0x10C4;
inline constexpr std::array<int, 6> CP210X_PIDS = {0xEA60, 0xEA63, 0xEA70, 0xEA71, 0xEA7A, 0xEA7B};

// ---- Serial ports --------------------------------------------------------------------------

// Where the list of ports comes from. The default asks the system (QSerialPortInfo); tests put
// their own list in its place.
using ListadorPortas = std::function<std::vector<PortaSerialInfo>()>;

// The system's ports as QSerialPortInfo reports them, unsorted.
std::vector<PortaSerialInfo> listar_portas_sistema();
// Replaces the process-wide lister used by listar_portas(); an empty function restores the
// system one.
void definir_listador_portas(ListadorPortas listador);

// Every port, sorted by `device` as text (COM10 before COM3). `listador` replaces the
// process-wide lister for this call when given.
std::vector<PortaSerialInfo> listar_portas(const ListadorPortas& listador = {});
bool eh_conversor_cp210x(const PortaSerialInfo& porta);
std::vector<PortaSerialInfo> listar_portas_cp210x(const ListadorPortas& listador = {});

// ---- Raw value conversion ------------------------------------------------------------------

int converter_int16(long long valor);
double aplicar_casas_decimais(double valor, int casas_decimais);

// ---- Client --------------------------------------------------------------------------------

// What made the last request fail, as the protocol told it (never read back from the text):
// the diagnostics count each kind.
enum class TipoFalhaN1500 { Nenhuma, TempoEsgotado, Crc, Excecao, Outra };

struct ResultadoTesteN1500 {
  bool ok = false;
  QString mensagem;
  std::optional<LeituraPV> leitura;
};

// What the acquisition service and the diagnostics need of an N1500 client. N1500Client is the
// real one; tests put slow or scripted clients behind FabricaClienteN1500.
class ClienteN1500 {
 public:
  virtual ~ClienteN1500() = default;
  virtual bool conectar() = 0;
  virtual void desconectar() = 0;
  virtual bool conectado() const = 0;
  virtual std::optional<LeituraPV> ler_pv() = 0;
  virtual QString ultimo_erro() const = 0;
  // The kind of the failure ultimo_erro() describes. A client that cannot tell says Outra.
  virtual TipoFalhaN1500 tipo_ultima_falha() const {
    return ultimo_erro().isEmpty() ? TipoFalhaN1500::Nenhuma : TipoFalhaN1500::Outra;
  }
  virtual const ConfigN1500& config() const = 0;
  // Opens, reads the PV once and always closes again.
  virtual ResultadoTesteN1500 testar_comunicacao();

  // Asked between the steps of a request (a retry, the wait for a quiet line): true ends the
  // request at once, as a failure. The acquisition service sets it so a stop is not held up by
  // a retry against a silent indicator.
  void definir_cancelamento(std::function<bool()> cancelado) { cancelado_ = std::move(cancelado); }

 protected:
  bool cancelado() const { return cancelado_ && cancelado_(); }

 private:
  std::function<bool()> cancelado_;
};

// RTU has no transaction id: after a request times out or is answered with garbage, the line is
// drained until it has been quiet this long (the time-out itself, within these bounds) before the
// next request on the same open port, so a late reply is never read as the next answer. The drain
// gives up after LINHA_QUIETA_MAXIMO_S on a line that never falls silent.
inline constexpr double LINHA_QUIETA_MIN_S = 0.1;
inline constexpr double LINHA_QUIETA_MAX_S = 0.5;
inline constexpr double LINHA_QUIETA_MAXIMO_S = 2.0;
double silencio_apos_falha_s(double timeout_s);

using FabricaClienteN1500 = std::function<std::unique_ptr<ClienteN1500>(const ConfigN1500&)>;
// Makes N1500Client objects.
FabricaClienteN1500 fabrica_cliente_padrao();

// Synchronous Modbus RTU client on libmodbus. Used by one thread at a time.
class N1500Client : public ClienteN1500 {
 public:
  explicit N1500Client(ConfigN1500 config);
  ~N1500Client() override;
  N1500Client(const N1500Client&) = delete;
  N1500Client& operator=(const N1500Client&) = delete;

  bool conectar() override;
  void desconectar() override;
  bool conectado() const override;
  std::optional<LeituraPV> ler_pv() override;
  QString ultimo_erro() const override { return ultimo_erro_; }
  TipoFalhaN1500 tipo_ultima_falha() const override { return tipo_falha_; }
  const ConfigN1500& config() const override { return config_; }

 private:
  QString texto_falha_leitura(int erro) const;
  // Drains the line until it has been quiet since the last failure, then flushes.
  void esperar_linha_quieta();

  ConfigN1500 config_;
  modbus_t* ctx_ = nullptr;
  QString ultimo_erro_;
  TipoFalhaN1500 tipo_falha_ = TipoFalhaN1500::Nenhuma;
  // When the last request failed in a way that may leave a reply on its way; cleared by the
  // drain, a fresh open or a close.
  std::optional<std::chrono::steady_clock::time_point> falha_em_;
};

}  // namespace korva
