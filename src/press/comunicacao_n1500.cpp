/*
 * Finds serial ports, recognises CP210x converters among them, and reads one register of the
 * indicator over Modbus RTU as a scaled value. conectar() checks the settings, opens the port and
 * keeps a libmodbus context, and ler_pv() returns nullopt without one. A time-out or a broken
 * reply leaves its moment in falha_em_; the next request drains the line first, since an RTU reply
 * carries nothing that ties it to its request. Failures leave a text and a kind set together, from
 * the same errno where there is one. The port lister is process-wide state behind a mutex, while
 * the client itself takes no lock.
 */
#include "press/comunicacao_n1500.h"

#include <modbus/modbus.h>

#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/formato.h"
#include "platform/plataforma.h"

namespace korva {

// ---- Serial ports --------------------------------------------------------------------------

namespace {

// Built on the first call, which C++ makes thread-safe, so it is ready even when a static
// initializer elsewhere installs a lister.
std::mutex& mutex_listador() {
  static std::mutex m;
  return m;
}

// The reference gives no protection by itself: hold mutex_listador() while reading or assigning
// through it.
ListadorPortas& listador_global() {
  static ListadorPortas l;
  return l;
}

// The text serial tools print for a USB port: "USB VID:PID=10C4:EA60 SER=0001 LOCATION=...".
QString compor_hwid(const QSerialPortInfo& info) {
  // Both ids or nothing: a port without them gets an empty text, which adds nothing to what
  // eh_conversor_cp210x() searches.
  if (!info.hasVendorIdentifier() || !info.hasProductIdentifier()) return {};
  QString texto = QString::asprintf("USB VID:PID=%04X:%04X", unsigned(info.vendorIdentifier()),
                                    unsigned(info.productIdentifier()));
  if (!info.serialNumber().isEmpty()) texto += " SER=" + info.serialNumber();
  if (!info.systemLocation().isEmpty()) texto += " LOCATION=" + info.systemLocation();
  return texto;
}

// The name the port is opened by: the device path on Unix, the bare "COM3" on Windows (where
// Qt's system location carries the "\\.\" prefix).
QString nome_abertura(const QSerialPortInfo& info) {
  // The literal tested below is four characters long once unescaped, so mid(4) leaves "COM3" of
  // "\\.\COM3". nome_dispositivo() puts the prefix back when the port is opened.
  const QString local = info.systemLocation();
  if (local.isEmpty()) return info.portName();
  if (local.startsWith(QStringLiteral("\\\\.\\"))) return local.mid(4);
  return local;
}

}  // namespace

// vid and pid stay unset when Qt has no identifier, so an absent id is not confused with the
// number 0.
std::vector<PortaSerialInfo> listar_portas_sistema() {
  std::vector<PortaSerialInfo> portas;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    PortaSerialInfo p;
    p.device = nome_abertura(info);
    p.description = info.description();
    p.hwid = compor_hwid(info);
    if (info.hasVendorIdentifier()) p.vid = info.vendorIdentifier();
    if (info.hasProductIdentifier()) p.pid = info.productIdentifier();
    p.manufacturer = info.manufacturer();
    p.serial_number = info.serialNumber();
    portas.push_back(std::move(p));
  }
  return portas;
}

// A listar_portas() call that has already copied the previous lister finishes with that copy;
// later calls see the new one.
void definir_listador_portas(ListadorPortas listador) {
  std::lock_guard trava(mutex_listador());
  listador_global() = std::move(listador);
}

// The lister is copied under the lock and called after its release. A slow enumeration therefore
// does not hold up other threads, and a lister that itself calls definir_listador_portas() does
// not deadlock.
std::vector<PortaSerialInfo> listar_portas(const ListadorPortas& listador) {
  ListadorPortas usar = listador;
  if (!usar) {
    std::lock_guard trava(mutex_listador());
    usar = listador_global();
  }
  std::vector<PortaSerialInfo> portas = usar ? usar() : listar_portas_sistema();
  std::stable_sort(portas.begin(), portas.end(),
                   [](const PortaSerialInfo& a, const PortaSerialInfo& b) {
                     return QString::compare(a.device, b.device, Qt::CaseSensitive) < 0;
                   });
  return portas;
}

// The numeric ids can only accept a port, not refuse it: when they are missing or do not match,
// the text decides. A port with no ids but with "VID_10C4&PID_EA60" in its hwid is still
// recognised.
bool eh_conversor_cp210x(const PortaSerialInfo& porta) {
  const auto pid_aceito = [](int pid) {
    return std::find(CP210X_PIDS.begin(), CP210X_PIDS.end(), pid) != CP210X_PIDS.end();
  };
  if (porta.vid && porta.pid && *porta.vid == CP210X_VID && pid_aceito(*porta.pid)) return true;

  // The blank between the fields keeps the end of one and the start of the next from forming a
  // match together.
  const QString texto =
      QStringList{porta.description, porta.hwid, porta.manufacturer, porta.product}
          .join(' ')
          .toUpper();
  // The prefix ties the product id to its marker, so an "EA60" that happens to sit in a serial
  // number does not count; with "PID_" the text must hold "PID_EA60" or another listed id.
  const auto contem_pid = [&](const QString& prefixo) {
    for (int pid : CP210X_PIDS) {
      if (texto.contains(prefixo + QString::asprintf("%04X", unsigned(pid)))) return true;
    }
    return false;
  };
  // Windows device-instance form: USB\VID_10C4&PID_EA60\...
  if (texto.contains(QStringLiteral("VID_10C4"))) return contem_pid(QStringLiteral("PID_"));
  // The "USB VID:PID=10C4:EA60" form of the listing.
  if (texto.contains(QStringLiteral("VID:PID=10C4:"))) return contem_pid(QStringLiteral("10C4:"));
  // Reached only when neither id form is in the text. Where the vendor id is there, the product id
  // alone has decided, so an unlisted one is refused whatever the description says.
  return texto.contains(QStringLiteral("CP210")) &&
         (texto.contains(QStringLiteral("SILICON LABS")) ||
          texto.contains(QStringLiteral("SILABS")));
}

std::vector<PortaSerialInfo> listar_portas_cp210x(const ListadorPortas& listador) {
  std::vector<PortaSerialInfo> portas = listar_portas(listador);
  std::erase_if(portas, [](const PortaSerialInfo& p) { return !eh_conversor_cp210x(p); });
  return portas;
}

// ---- Raw value conversion ------------------------------------------------------------------

int converter_int16(long long valor) {
  // Only the low 16 bits count, taken through unsigned so that negative input is well defined too:
  // 65526 gives -10, -10 gives -10 again, and 32768 gives -32768.
  const int baixo = int(static_cast<unsigned long long>(valor) & 0xFFFFu);
  return baixo >= 32768 ? baixo - 65536 : baixo;
}

// A negative number of places counts as 0: 1234 with 2 places gives 12.34, and with -1 it stays
// 1234.
double aplicar_casas_decimais(double valor, int casas_decimais) {
  return valor / std::pow(10.0, std::max(casas_decimais, 0));
}

// ---- Client --------------------------------------------------------------------------------

ResultadoTesteN1500 ClienteN1500::testar_comunicacao() {
  // The calls below are virtual, so a wrapper such as ClienteMedido can time the reading inside
  // this sequence. Error texts are copied into r before desconectar(), so the result does not
  // depend on what the close does to them.
  ResultadoTesteN1500 r;
  if (!conectar()) {
    r.mensagem =
        ultimo_erro().isEmpty() ? QStringLiteral("Falha ao abrir comunicação.") : ultimo_erro();
    desconectar();
    return r;
  }
  r.leitura = ler_pv();
  if (!r.leitura) {
    r.mensagem = ultimo_erro().isEmpty() ? QStringLiteral("Falha ao ler PV.") : ultimo_erro();
  } else {
    r.ok = true;
    r.mensagem =
        QStringLiteral("Comunicação OK · PV = %1 tf")
            .arg(formatar_ponto(r.leitura->valor_tf, std::max(config().casas_decimais, 0)));
  }
  desconectar();
  return r;
}

// A time-out of 0.05 s gives 0.1, 0.3 stays 0.3 and 2.0 gives 0.5. Non-finite values are sorted
// out first because comparisons with NaN are false, so clamp could not bound one.
double silencio_apos_falha_s(double timeout_s) {
  if (!std::isfinite(timeout_s)) return LINHA_QUIETA_MAX_S;
  return std::clamp(timeout_s, LINHA_QUIETA_MIN_S, LINHA_QUIETA_MAX_S);
}

FabricaClienteN1500 fabrica_cliente_padrao() {
  return [](const ConfigN1500& c) -> std::unique_ptr<ClienteN1500> {
    return std::make_unique<N1500Client>(c);
  };
}

namespace {

const QString TEXTO_PORTA_RECUSADA =
    QStringLiteral("A porta serial foi aberta sem resposta Modbus válida ou não pôde ser aberta.");

// Takes the protocol's small code, not an errno: texto_falha_leitura() subtracts MODBUS_ENOBASE
// before calling.
QString nome_excecao(int codigo) {
  switch (codigo) {
    case MODBUS_EXCEPTION_ILLEGAL_FUNCTION:
      return QStringLiteral("função ilegal");
    case MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS:
      return QStringLiteral("endereço de dados ilegal");
    case MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE:
      return QStringLiteral("valor de dados ilegal");
    case MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE:
      return QStringLiteral("falha no dispositivo");
    case MODBUS_EXCEPTION_ACKNOWLEDGE:
      return QStringLiteral("pedido aceito, em processamento");
    case MODBUS_EXCEPTION_SLAVE_OR_SERVER_BUSY:
      return QStringLiteral("dispositivo ocupado");
    case MODBUS_EXCEPTION_NEGATIVE_ACKNOWLEDGE:
      return QStringLiteral("pedido recusado");
    case MODBUS_EXCEPTION_MEMORY_PARITY:
      return QStringLiteral("erro de paridade da memória");
    case MODBUS_EXCEPTION_GATEWAY_PATH:
      return QStringLiteral("caminho do gateway indisponível");
    case MODBUS_EXCEPTION_GATEWAY_TARGET:
      return QStringLiteral("destino do gateway não respondeu");
    default:
      return QStringLiteral("exceção desconhecida");
  }
}

// libmodbus reports an exception reply as MODBUS_ENOBASE plus its code. This range is therefore
// what the device itself answered, while its errors for damaged replies, such as EMBBADCRC, lie
// above it.
bool eh_excecao_modbus(int erro) { return erro >= EMBXILFUN && erro <= EMBXGTAR; }

// libmodbus on Windows opens the name as given; ports above COM9 need the device namespace.
QString nome_dispositivo(const QString& porta) {
  // "COM12" becomes "\\.\COM12". A Unix path, or a name that already has the prefix, does not
  // match the whole pattern and passes unchanged.
  static const QRegularExpression com(QStringLiteral("^COM\\d+$"),
                                      QRegularExpression::CaseInsensitiveOption);
  return com.match(porta).hasMatch() ? QStringLiteral("\\\\.\\") + porta : porta;
}

}  // namespace

N1500Client::N1500Client(ConfigN1500 config) : config_(std::move(config)) {}

N1500Client::~N1500Client() { desconectar(); }

// Says only that a context is held. A failed reading leaves it in place, so a converter that was
// pulled out still shows as connected until desconectar() or another conectar().
bool N1500Client::conectado() const { return ctx_ != nullptr; }

// May be called repeatedly. The close comes before the free because modbus_free() releases the
// memory but does not close the port. The error text and kind are left alone, so they can still be
// read afterwards.
void N1500Client::desconectar() {
  if (!ctx_) return;
  modbus_close(ctx_);
  modbus_free(ctx_);
  ctx_ = nullptr;
  falha_em_.reset();
}

// Any earlier connection is closed first, so a second call reopens the port with a clean state.
// Settings are checked one after another and only the first bad one is reported.
bool N1500Client::conectar() {
  desconectar();
  ultimo_erro_.clear();
  tipo_falha_ = TipoFalhaN1500::Nenhuma;

  const QString paridade = config_.paridade.trimmed().toUpper();
  QString invalido;
  if (config_.porta.trimmed().isEmpty()) {
    invalido = QStringLiteral("nenhuma porta serial informada.");
  } else if (paridade != "N" && paridade != "E" && paridade != "O") {
    invalido = QStringLiteral("paridade \"%1\" inválida (use N, E ou O).").arg(config_.paridade);
  } else if (config_.baudrate <= 0) {
    invalido = QStringLiteral("velocidade %1 inválida.").arg(config_.baudrate);
  } else if (config_.bytesize < 5 || config_.bytesize > 8) {
    invalido = QStringLiteral("%1 bits de dados não é um valor válido.").arg(config_.bytesize);
  } else if (config_.stopbits != 1 && config_.stopbits != 2) {
    invalido = QStringLiteral("%1 bits de parada não é um valor válido.").arg(config_.stopbits);
  } else if (config_.endereco < 1 || config_.endereco > 247) {
    invalido = QStringLiteral("endereço Modbus %1 fora da faixa de 1 a 247.").arg(config_.endereco);
  } else if (!std::isfinite(config_.timeout_s) || config_.timeout_s <= 0.0) {
    invalido = QStringLiteral("tempo limite de resposta deve ser maior que zero.");
  }
  if (!invalido.isEmpty()) {
    ultimo_erro_ = QStringLiteral("ConfiguracaoInvalida: ") + invalido;
    tipo_falha_ = TipoFalhaN1500::Outra;
    return false;
  }

  const QByteArray dispositivo = nome_dispositivo(config_.porta.trimmed()).toLocal8Bit();
  modbus_t* ctx = modbus_new_rtu(dispositivo.constData(), config_.baudrate,
                                 paridade.at(0).toLatin1(), config_.bytesize, config_.stopbits);
  if (!ctx) {
    ultimo_erro_ = QStringLiteral(
                       "ConfiguracaoInvalida: parâmetros recusados pela biblioteca "
                       "Modbus (%1).")
                       .arg(QString::fromLocal8Bit(modbus_strerror(errno)));
    tipo_falha_ = TipoFalhaN1500::Outra;
    return false;
  }
  // The cap keeps the conversion to uint32_t in range however large the setting is.
  const double t = std::min(config_.timeout_s, 3600.0);
  const auto segundos = static_cast<uint32_t>(t);
  // libmodbus refuses a time-out of zero and a microsecond part above 999999. 1.5 s is sent as 1 s
  // and 500000 µs; 0.0000001 s truncates to 0 and 0, and the max in the call below raises it to 1
  // µs.
  const auto micros = std::min<uint32_t>(static_cast<uint32_t>((t - segundos) * 1e6), 999999u);
  if (modbus_set_slave(ctx, config_.endereco) != 0 ||
      modbus_set_response_timeout(ctx, segundos, std::max<uint32_t>(micros, segundos ? 0 : 1)) !=
          0) {
    // errno is turned into text before modbus_free() has a chance to change it.
    ultimo_erro_ = QStringLiteral(
                       "ConfiguracaoInvalida: parâmetros recusados pela biblioteca "
                       "Modbus (%1).")
                       .arg(QString::fromLocal8Bit(modbus_strerror(errno)));
    tipo_falha_ = TipoFalhaN1500::Outra;
    modbus_free(ctx);
    return false;
  }
  // The port is opened as RS-232: the converter switches the RS-485 direction by itself, and the
  // RS-485 ioctl fails on ordinary ports and ptys.
  if (modbus_connect(ctx) != 0) {
    ultimo_erro_ = TEXTO_PORTA_RECUSADA;
    tipo_falha_ = TipoFalhaN1500::Outra;
    modbus_free(ctx);
    return false;
  }
  // A reply that arrived after the previous owner gave up would otherwise be read as ours.
  modbus_flush(ctx);
  // Stored only once the port is open: the earlier returns free the local context and leave ctx_
  // null, which is what the other methods test.
  ctx_ = ctx;
  falha_em_.reset();
  return true;
}

// Expects the errno saved right after the request. Zero has a text of its own because ler_pv()
// clears errno beforehand, so it means that no cause was given.
QString N1500Client::texto_falha_leitura(int erro) const {
  if (erro == 0) return QStringLiteral("N1500 não retornou resposta.");
  if (eh_excecao_modbus(erro)) {
    // MODBUS_ENOBASE + 2 gives code 2, "endereço de dados ilegal". The 0x83 in the text is fixed:
    // the request uses function 0x03, and an exception reply repeats it with the high bit set.
    const int codigo = erro - MODBUS_ENOBASE;
    return QStringLiteral(
               "Resposta Modbus de erro: função 0x83 (leitura de registradores), "
               "código de exceção %1 (%2)")
        .arg(codigo)
        .arg(nome_excecao(codigo));
  }
  if (erro == ETIMEDOUT) {
    return QStringLiteral("TempoEsgotado: o N1500 (endereço %1) não respondeu em %2 s.")
        .arg(config_.endereco)
        .arg(formatar_ponto(config_.timeout_s, 2));
  }
  if (erro == EIO || erro == ENXIO || erro == ENODEV || erro == EBADF || erro == EPIPE) {
    return QStringLiteral(
               "DispositivoAusente: a porta %1 deixou de responder; o conversor "
               "foi desconectado? (errno %2)")
        .arg(config_.porta)
        .arg(erro);
  }
  if (erro == EMBBADCRC) return QStringLiteral("RespostaInvalida: CRC incorreto na resposta.");
  if (erro == EMBBADSLAVE) {
    return QStringLiteral("RespostaInvalida: resposta de outro endereço Modbus.");
  }
  if (erro == EMBBADDATA || erro == EMBMDATA) {
    return QStringLiteral("RespostaInvalida: dados inesperados na resposta.");
  }
  if (erro == EMBBADEXC || erro == EMBUNKEXC) {
    return QStringLiteral("RespostaInvalida: código de exceção desconhecido na resposta.");
  }
  return QStringLiteral("ErroSerial: %1 (errno %2)")
      .arg(QString::fromLocal8Bit(modbus_strerror(erro)))
      .arg(erro);
}

// Ends on enough silence, on the overall limit, on a closed port or on a cancellation, and flushes
// in each case. With a time-out of 1 s the silence wanted is 500 ms; if the failure was 200 ms
// ago, 300 ms more are waited in slices of at most 50 ms.
void N1500Client::esperar_linha_quieta() {
  using relogio = std::chrono::steady_clock;
  const auto segundos = [](double s) {
    return std::chrono::duration_cast<relogio::duration>(std::chrono::duration<double>(s));
  };
  const relogio::duration quieto = segundos(silencio_apos_falha_s(config_.timeout_s));
  const relogio::time_point limite = relogio::now() + segundos(LINHA_QUIETA_MAXIMO_S);
  // Short slices, so a stop is seen within a fraction of a second.
  constexpr auto fatia = std::chrono::milliseconds(50);
  // The time since the failure counts as quiet unless bytes are waiting.
  auto ultimo_byte = falha_em_.value_or(relogio::now());
  falha_em_.reset();
  const int fd = modbus_get_socket(ctx_);
  while (!cancelado()) {
    const auto agora = relogio::now();
    if (agora - ultimo_byte >= quieto || agora >= limite) break;
    const relogio::duration resta =
        std::min<relogio::duration>({quieto - (agora - ultimo_byte), limite - agora, fatia});
    // resta is above zero here, as the loop would have ended otherwise. Rounding up turns 0.3 ms
    // into 1 ms, where truncation would ask for 0.
    const int ms = int(std::chrono::ceil<std::chrono::milliseconds>(resta).count());
    const plataforma::EsperaLinha e = plataforma::descartar_chegada(fd, ms);
    if (e == plataforma::EsperaLinha::Fechada) break;  // nothing more will come
    if (e == plataforma::EsperaLinha::SemEspera) std::this_thread::sleep_for(resta);
    // Starts the silence again but leaves limite where it was, so a line that keeps sending cannot
    // hold the loop indefinitely.
    if (e == plataforma::EsperaLinha::Bytes) ultimo_byte = relogio::now();
  }
  modbus_flush(ctx_);
}

// Sends at most 1 + tentativas requests, two when tentativas is 1, and returns at the first good
// one. Callers tell success by the returned optional, not by the error text.
std::optional<LeituraPV> N1500Client::ler_pv() {
  ultimo_erro_.clear();
  tipo_falha_ = TipoFalhaN1500::Nenhuma;
  if (!ctx_) {
    ultimo_erro_ = QStringLiteral("Cliente Modbus não conectado.");
    tipo_falha_ = TipoFalhaN1500::Outra;
    return std::nullopt;
  }
  if (falha_em_) esperar_linha_quieta();
  const int transmissoes = 1 + std::max(config_.tentativas, 0);
  for (int i = 0; i < transmissoes; ++i) {
    uint16_t registro = 0;
    // Without this a value left by some earlier call could be reported as the cause of this
    // failure.
    errno = 0;
    const int lidos = modbus_read_registers(ctx_, REGISTRO_PV, 1, &registro);
    if (lidos == 1) {
      // A register of 65526 with 2 places gives 65526 in bruto_uint16, -10 in bruto_int16 and -0.1
      // in valor_tf.
      LeituraPV l;
      l.bruto_uint16 = registro;
      l.bruto_int16 = converter_int16(registro);
      l.valor_tf = aplicar_casas_decimais(l.bruto_int16, config_.casas_decimais);
      return l;
    }
    // Saved at once, because the string building and the calls that follow may change errno.
    const int erro = errno;
    ultimo_erro_ = lidos == 0 ? QStringLiteral("Resposta Modbus sem registradores.")
                              : texto_falha_leitura(erro);
    tipo_falha_ = lidos == 0                ? TipoFalhaN1500::Outra
                  : erro == ETIMEDOUT       ? TipoFalhaN1500::TempoEsgotado
                  : erro == EMBBADCRC       ? TipoFalhaN1500::Crc
                  : eh_excecao_modbus(erro) ? TipoFalhaN1500::Excecao
                                            : TipoFalhaN1500::Outra;
    // The indicator did answer: asking the same again gets the same exception.
    if (lidos < 0 && eh_excecao_modbus(erro)) {
      // falha_em_ stays unset on this path: the answer arrived whole, so the next call starts
      // without a drain.
      modbus_flush(ctx_);
      break;
    }
    // A late or broken reply may still be on its way: it must not be taken as the next answer.
    // The wait comes before the next request, here or in the next call; a closed port needs none.
    falha_em_ = std::chrono::steady_clock::now();
    // After the last attempt the drain is left to the next ler_pv(), so the caller gets the
    // failure without waiting for the line to fall silent.
    if (i + 1 < transmissoes) {
      if (cancelado()) break;
      esperar_linha_quieta();
    }
  }
  return std::nullopt;
}

}  // namespace korva
