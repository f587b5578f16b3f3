#pragma once
// The Modbus RTU link to the N1500 indicator: the client, the serial-port listing with the
// recognition of CP210x converters, and the conversion of the raw PV register into tf.
#include <QString>
#include <array>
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
  virtual const ConfigN1500& config() const = 0;
  // Opens, reads the PV once and always closes again.
  virtual ResultadoTesteN1500 testar_comunicacao();
};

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
  const ConfigN1500& config() const override { return config_; }

 private:
  QString texto_falha_leitura(int erro) const;

  ConfigN1500 config_;
  modbus_t* ctx_ = nullptr;
  QString ultimo_erro_;
};

}  // namespace korva
