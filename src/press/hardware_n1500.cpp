#include "press/hardware_n1500.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>

#include "base/caminhos.h"
#include "base/formato.h"
#include "platform/plataforma.h"

namespace korva {

const Json CONFIG_PADRAO = {
    {"porta", ""},     {"baudrate", "9600"},    {"paridade", "N"},
    {"endereco", "1"}, {"casas_decimais", "2"}, {"timeout_s", "1.0"},
};

namespace {

const QString MSG_NAO_CONFIGURADA =
    QStringLiteral("Porta do N1500 ainda não configurada; aguardando conversor CP210x.");
const QString MSG_PROCURANDO =
    QStringLiteral("Procurando automaticamente o N1500 em conversores CP210x...");
const QString MSG_NAO_SALVOU =
    QStringLiteral("N1500 localizado, mas não foi possível salvar a porta detectada.");
const QString MSG_ABERTURA = QStringLiteral("Não foi possível abrir a comunicação.");
const QString MSG_LEITURA = QStringLiteral("N1500 não respondeu à leitura da PV.");
const QString MSG_SEM_COMUNICACAO = QStringLiteral("Sem comunicação.");
const QString MSG_NENHUM = QStringLiteral("Nenhum N1500 respondeu nas portas CP210x detectadas.");

constexpr int MAX_CANDIDATOS = 8;
constexpr double TIMEOUT_BUSCA_S = 0.65;

// A JSON value as the text it stands for: strings as they are, numbers as written.
QString _texto(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_null()) return {};
  return QString::fromStdString(v.dump());
}

// A whole number from a JSON number or a text of digits ("9600"; "9600.0" is not one).
std::optional<int> _inteiro(const Json& v) {
  if (v.is_number_integer()) {
    const auto x = v.get<long long>();
    if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max()) return {};
    return int(x);
  }
  if (v.is_number_float()) {
    const double x = std::trunc(v.get<double>());
    if (!std::isfinite(x) || std::fabs(x) > std::numeric_limits<int>::max()) return {};
    return int(x);
  }
  if (!v.is_string()) return {};
  static const QRegularExpression digitos(QStringLiteral("^[+-]?[0-9]+$"));
  const QString s = _texto(v).trimmed();
  if (!digitos.match(s).hasMatch()) return {};
  bool ok = false;
  const long long x = s.toLongLong(&ok);
  if (!ok || x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max()) return {};
  return int(x);
}

// A time-out in seconds; a decimal comma is accepted. Zero, negative or non-finite values would
// make every request fail at once, so they count as not converting.
std::optional<double> _segundos(const Json& v) {
  double x = 0.0;
  if (v.is_number()) {
    x = v.get<double>();
  } else if (v.is_string()) {
    bool ok = false;
    x = _texto(v).replace(',', '.').trimmed().toDouble(&ok);
    if (!ok) return {};
  } else {
    return {};
  }
  if (!std::isfinite(x) || x <= 0.0) return {};
  return x;
}

const Json& _valor(const Json& dados, const char* chave) {
  if (dados.is_object()) {
    const auto it = dados.find(chave);
    if (it != dados.end()) return *it;
  }
  return CONFIG_PADRAO.at(chave);
}

// The defaults with each of the six keys that `origem` holds laid over them.
Json _sobre_padrao(const Json& origem) {
  Json dados = CONFIG_PADRAO;
  if (!origem.is_object()) return dados;
  for (auto& [chave, valor] : dados.items()) {
    const auto it = origem.find(chave);
    if (it != origem.end()) valor = *it;
  }
  return dados;
}

bool _vazio(const Json& dados) { return dados.is_null() || (dados.is_object() && dados.empty()); }

}  // namespace

QString caminho_config_n1500() {
  return caminhos::PASTA_DADOS() + QStringLiteral("/comunicacao_n1500.json");
}

Json carregar_dados_hardware(const QString& caminho) {
  const std::optional<Json> arquivo = ler_objeto_json(caminho);
  return _sobre_padrao(arquivo ? *arquivo : Json());
}

namespace {

// What is wrong with the values (not the port), one clause a key, in the file's key names.
QStringList problemas_valores(const Json& dados) {
  QStringList p;
  const auto t = _segundos(_valor(dados, "timeout_s"));
  if (!t || *t > TIMEOUT_MAXIMO_S)
    p << QStringLiteral("timeout_s \"%1\" (use mais de 0 e até %2 s)")
             .arg(_texto(_valor(dados, "timeout_s")), formatar_ponto(TIMEOUT_MAXIMO_S, 0));
  const auto casas = _inteiro(_valor(dados, "casas_decimais"));
  if (!casas || *casas < 0 || *casas > CASAS_DECIMAIS_MAXIMAS)
    p << QStringLiteral("casas_decimais \"%1\" (use de 0 a %2)")
             .arg(_texto(_valor(dados, "casas_decimais")))
             .arg(CASAS_DECIMAIS_MAXIMAS);
  for (const char* chave : {"baudrate", "endereco"})
    if (!_inteiro(_valor(dados, chave)))
      p << QStringLiteral("%1 \"%2\" (não é um número inteiro)")
               .arg(QLatin1String(chave), _texto(_valor(dados, chave)));
  return p;
}

}  // namespace

AvaliacaoConfigN1500 avaliar_config_n1500(const QString& caminho) {
  AvaliacaoConfigN1500 a;
  const LeituraJson arquivo = ler_arquivo_json(caminho);
  a.dados = _sobre_padrao(arquivo.objeto ? *arquivo.objeto : Json());
  const QString nome = QFileInfo(caminho).fileName();
  if (arquivo.existe && !arquivo.objeto) {
    a.problema = QStringLiteral(
                     "Não foi possível usar %1: %2. Corrija o arquivo; ele não será "
                     "sobrescrito.")
                     .arg(nome, arquivo.erro);
    return a;
  }
  const QStringList valores = problemas_valores(a.dados);
  if (!valores.isEmpty()) {
    a.problema = QStringLiteral("Configuração inválida em %1: %2.").arg(nome, valores.join("; "));
    return a;
  }
  a.config = config_de_dados(a.dados, _texto(a.dados["porta"]));
  a.pode_procurar = !a.config;
  return a;
}

std::optional<ConfigN1500> config_de_dados(const Json& dados, const QString& porta,
                                           std::optional<double> timeout_s) {
  ConfigN1500 c;
  c.porta = porta.trimmed();
  if (c.porta.isEmpty()) return {};
  if (timeout_s) {
    if (!std::isfinite(*timeout_s) || *timeout_s <= 0.0) return {};
    c.timeout_s = *timeout_s;
  } else {
    const auto t = _segundos(_valor(dados, "timeout_s"));
    if (!t || *t > TIMEOUT_MAXIMO_S) return {};
    c.timeout_s = *t;
  }
  const auto baud = _inteiro(_valor(dados, "baudrate"));
  const auto endereco = _inteiro(_valor(dados, "endereco"));
  const auto casas = _inteiro(_valor(dados, "casas_decimais"));
  if (!baud || !endereco || !casas || *casas < 0 || *casas > CASAS_DECIMAIS_MAXIMAS) return {};
  c.baudrate = *baud;
  c.endereco = *endereco;
  c.casas_decimais = *casas;
  c.paridade = _texto(_valor(dados, "paridade")).trimmed().toUpper();
  c.stopbits = 1;
  c.bytesize = 8;
  c.tentativas = 1;
  return c;
}

bool salvar_porta_detectada(const QString& porta, const Json& dados_base, const QString& caminho) {
  const QString p = porta.trimmed();
  if (p.isEmpty()) return false;
  if (const LeituraJson arquivo = ler_arquivo_json(caminho); arquivo.existe && !arquivo.objeto)
    return false;
  Json dados = _vazio(dados_base) ? carregar_dados_hardware(caminho) : _sobre_padrao(dados_base);
  // Everything goes out as text, the form the other writers of this file use.
  for (auto& [chave, valor] : dados.items()) valor = _texto(valor).toStdString();
  dados["porta"] = p.toStdString();
  return gravar_json_atomico(caminho, dados);
}

std::optional<ConfigN1500> carregar_config_hardware(const QString& caminho) {
  const Json dados = carregar_dados_hardware(caminho);
  return config_de_dados(dados, _texto(dados["porta"]));
}

ResultadoBuscaN1500 localizar_n1500_cp210x(
    const Json& dados_base, const QString& porta_ignorar, const FabricaClienteN1500& fabrica,
    const std::optional<std::vector<PortaSerialInfo>>& portas,
    const std::function<bool()>& cancelado, const QString& caminho) {
  const Json dados =
      _vazio(dados_base) ? carregar_dados_hardware(caminho) : _sobre_padrao(dados_base);
  const QString ignorar = porta_ignorar.trimmed().toUpper();
  const QString salva = _texto(dados["porta"]).trimmed().toUpper();
  const FabricaClienteN1500 fazer = fabrica ? fabrica : fabrica_cliente_padrao();

  std::vector<PortaSerialInfo> candidatas = portas ? *portas : listar_portas_cp210x();
  if (!salva.isEmpty()) {
    std::stable_partition(candidatas.begin(), candidatas.end(), [&](const PortaSerialInfo& p) {
      return p.device.trimmed().toUpper() == salva;
    });
  }
  if (candidatas.size() > MAX_CANDIDATOS) candidatas.resize(MAX_CANDIDATOS);

  for (const PortaSerialInfo& candidata : candidatas) {
    if (cancelado && cancelado()) break;
    if (!ignorar.isEmpty() && candidata.device.trimmed().toUpper() == ignorar) continue;
    std::optional<ConfigN1500> config = config_de_dados(dados, candidata.device, TIMEOUT_BUSCA_S);
    if (!config) continue;
    config->tentativas = 0;
    std::unique_ptr<ClienteN1500> cliente = fazer(*config);
    if (!cliente) continue;
    if (cancelado) cliente->definir_cancelamento(cancelado);
    ResultadoTesteN1500 r = cliente->testar_comunicacao();
    if (r.ok && r.leitura) return {config, r.leitura, r.mensagem};
  }
  return {std::nullopt, std::nullopt, MSG_NENHUM};
}

std::optional<AssinaturaConfig> assinatura_config(const std::optional<ConfigN1500>& config) {
  if (!config) return {};
  AssinaturaConfig a = {
      {"baudrate", QString::number(config->baudrate)},
      {"bytesize", QString::number(config->bytesize)},
      {"casas_decimais", QString::number(config->casas_decimais)},
      {"endereco", QString::number(config->endereco)},
      {"paridade", config->paridade},
      {"porta", config->porta},
      {"stopbits", QString::number(config->stopbits)},
      {"tentativas", QString::number(config->tentativas)},
      // Round-trip precision: two time-outs that differ at all must differ here.
      {"timeout_s", QString::number(config->timeout_s, 'g', 17)},
  };
  std::sort(a.begin(), a.end());
  return a;
}

// ---- Acquisition service -------------------------------------------------------------------

// Shared by the service object and its worker threads. A worker that outlives a stop() holds
// its own reference, so it never touches freed memory even when the service is gone.
struct N1500HardwareService::Nucleo {
  IntervalosN1500 intervalos;
  DependenciasN1500 dep;

  mutable std::mutex m;
  std::condition_variable cv;
  bool parar = false;       // the stop request every wait observes
  int vivos = 0;            // worker threads started and not yet ended
  bool encerrando = false;  // the worker running the loop has seen the stop and is leaving
  SnapshotN1500 snap;

  // Touched only by the worker running the loop.
  std::optional<double> ultima_autodeteccao;
};

namespace {

using Nucleo = N1500HardwareService::Nucleo;

std::atomic<int> workers_no_processo_{0};

class Worker {
 public:
  explicit Worker(std::shared_ptr<Nucleo> n) : n_(std::move(n)) {}

  void executar() {
    plataforma::nomear_thread("KDX-N1500");
    {
      // A predecessor may still be finishing a request after a stop that gave up waiting; two
      // workers never share the port.
      std::unique_lock trava(n_->m);
      n_->cv.wait(trava, [&] { return n_->vivos == 1 || n_->parar; });
      if (n_->parar) comprometer();
    }
    if (!comprometido_) laco();
    {
      std::lock_guard trava(n_->m);
      --n_->vivos;
    }
    n_->cv.notify_all();
    --workers_no_processo_;
  }

 private:
  // Called with the lock held: from here on this worker leaves, whatever start() does next.
  void comprometer() {
    n_->encerrando = true;
    comprometido_ = true;
  }

  bool parada() {
    if (comprometido_) return true;
    std::lock_guard trava(n_->m);
    if (n_->parar) comprometer();
    return comprometido_;
  }

  // Waits `segundos` or until a stop is requested; true when stopping.
  bool esperar(double segundos) {
    if (comprometido_) return true;
    std::unique_lock trava(n_->m);
    n_->cv.wait_for(trava, std::chrono::duration<double>(std::max(segundos, 0.0)),
                    [&] { return n_->parar; });
    if (n_->parar) comprometer();
    return comprometido_;
  }

  void publicar_online(const LeituraPV& l, const ConfigN1500& config) {
    std::lock_guard trava(n_->m);
    SnapshotN1500& s = n_->snap;
    s.online = true;
    s.porta = config.porta;
    s.erro.clear();
    s.valor_tf = l.valor_tf;
    s.bruto_int16 = l.bruto_int16;
    s.bruto_uint16 = l.bruto_uint16;
    s.config = config;
    ++s.seq;
    s.sample_time = relogio_monotonico();
  }

  void publicar_offline(const QString& erro, const QString& porta = {}) {
    std::lock_guard trava(n_->m);
    SnapshotN1500& s = n_->snap;
    s.online = false;
    if (!porta.isEmpty()) s.porta = porta;
    s.erro = erro.isEmpty() ? MSG_SEM_COMUNICACAO : erro;
    s.valor_tf.reset();
    s.bruto_int16.reset();
    s.bruto_uint16.reset();
    s.sample_time.reset();
  }

  void publicar_config(const ConfigN1500& config) {
    std::lock_guard trava(n_->m);
    n_->snap.config = config;
    n_->snap.porta = config.porta;
  }

  // Returns the reason shown before; when the search ends with nothing else said, `restaurar`
  // comes back, so a stale "searching" is never read as the cause.
  QString definir_autodetectando(bool ativo, const QString& restaurar = {}) {
    std::lock_guard trava(n_->m);
    const QString antes = n_->snap.erro;
    n_->snap.autodetectando = ativo;
    if (ativo)
      n_->snap.erro = MSG_PROCURANDO;
    else if (antes == MSG_PROCURANDO && !restaurar.isEmpty())
      n_->snap.erro = restaurar;
    return antes;
  }

  // At most one search per intervalos.autodeteccao_s; true when the indicator was found and its
  // port saved.
  bool tentar_autodeteccao(const Json& dados, const QString& porta_ignorar) {
    const double agora = relogio_monotonico();
    if (n_->ultima_autodeteccao &&
        agora - *n_->ultima_autodeteccao < n_->intervalos.autodeteccao_s) {
      return false;
    }
    n_->ultima_autodeteccao = agora;

    struct Limpar {
      Worker* w;
      QString motivo;
      ~Limpar() { w->definir_autodetectando(false, motivo); }
    } limpar{this, definir_autodetectando(true)};

    std::optional<std::vector<PortaSerialInfo>> portas;
    if (n_->dep.listador) portas = listar_portas_cp210x(n_->dep.listador);
    const ResultadoBuscaN1500 r = localizar_n1500_cp210x(
        dados, porta_ignorar, n_->dep.fabrica, portas, [this] { return parada(); },
        n_->dep.caminho_config);
    if (!r.config || !r.leitura || parada()) return false;
    if (!salvar_porta_detectada(r.config->porta, dados, n_->dep.caminho_config)) {
      publicar_offline(MSG_NAO_SALVOU, r.config->porta);
      return false;
    }
    publicar_online(*r.leitura, *r.config);
    return true;
  }

  void laco() {
    std::unique_ptr<ClienteN1500> cliente;
    std::optional<AssinaturaConfig> ativa;
    int falhas = 0;
    const auto fechar = [&] {
      if (cliente) cliente->desconectar();
    };

    while (!parada()) {
      // Read afresh on every pass: another window may have changed the port, the decimal places
      // or the time-out, and the change must take effect without telling the service.
      const AvaliacaoConfigN1500 avaliacao = avaliar_config_n1500(n_->dep.caminho_config);
      const Json& dados = avaliacao.dados;
      const std::optional<ConfigN1500>& config = avaliacao.config;
      const std::optional<AssinaturaConfig> assinatura = assinatura_config(config);

      if (!config) {
        fechar();
        cliente.reset();
        ativa.reset();
        publicar_offline(avaliacao.problema.isEmpty() ? MSG_NAO_CONFIGURADA : avaliacao.problema);
        if (avaliacao.pode_procurar && tentar_autodeteccao(dados, {})) {
          falhas = 0;
          continue;
        }
        esperar(n_->intervalos.sem_config_s);
        continue;
      }

      if (assinatura != ativa) {
        fechar();
        cliente = n_->dep.fabrica(*config);
        if (cliente) cliente->definir_cancelamento([this] { return parada(); });
        ativa = assinatura;
        falhas = 0;
        publicar_config(*config);
      }

      // After repeated failures the indicator may sit on another converter now.
      const auto procurar_em_outra_porta = [&] {
        if (falhas < 2 || !tentar_autodeteccao(dados, config->porta)) return false;
        ativa.reset();
        cliente.reset();
        falhas = 0;
        return true;
      };

      if (!cliente || !cliente->conectado()) {
        if (!cliente || !cliente->conectar()) {
          if (parada()) break;
          ++falhas;
          const QString erro = cliente ? cliente->ultimo_erro() : QString();
          publicar_offline(erro.isEmpty() ? MSG_ABERTURA : erro, config->porta);
          if (falhas >= 2) fechar();
          if (procurar_em_outra_porta()) continue;
          esperar(n_->intervalos.reconexao_s);
          continue;
        }
      }

      const std::optional<LeituraPV> leitura = cliente->ler_pv();
      // A stop that came during the request is obeyed before anything else: after a stop that
      // gave up waiting, the program may be ending and nothing outside this worker's state may
      // be touched.
      if (parada()) break;
      if (!leitura) {
        ++falhas;
        const QString erro =
            cliente->ultimo_erro().isEmpty() ? MSG_LEITURA : cliente->ultimo_erro();
        fechar();  // the next pass reopens the port
        publicar_offline(erro, config->porta);
        if (procurar_em_outra_porta()) continue;
        esperar(n_->intervalos.reconexao_s);
        continue;
      }

      falhas = 0;
      publicar_online(*leitura, *config);
      esperar(n_->intervalos.leitura_s);
    }
    fechar();
  }

  std::shared_ptr<Nucleo> n_;
  bool comprometido_ = false;
};

}  // namespace

N1500HardwareService::N1500HardwareService(IntervalosN1500 intervalos,
                                           DependenciasN1500 dependencias)
    : nucleo_(std::make_shared<Nucleo>()) {
  nucleo_->intervalos = intervalos;
  if (dependencias.caminho_config.isEmpty()) dependencias.caminho_config = caminho_config_n1500();
  if (!dependencias.fabrica) dependencias.fabrica = fabrica_cliente_padrao();
  nucleo_->dep = std::move(dependencias);
}

N1500HardwareService::~N1500HardwareService() {
  bool ja_pedido = false;
  {
    std::lock_guard trava(nucleo_->m);
    ja_pedido = nucleo_->parar;
  }
  // A stop that already gave up waiting is not waited for a second time: closing the program
  // must not take twice the stop's wait.
  if (ja_pedido) {
    nucleo_->cv.notify_all();
  } else {
    stop();
  }
  if (thread_.joinable()) {
    if (worker_vivo()) {
      thread_.detach();  // still blocked in a request; it holds its own reference to the state
    } else {
      thread_.join();
    }
  }
}

void N1500HardwareService::start() {
  bool anterior_vivo = false;
  {
    std::lock_guard trava(nucleo_->m);
    if (nucleo_->vivos > 0 && !nucleo_->encerrando) {
      // A worker that a stop() gave up waiting for has not yet seen the request: withdrawing
      // the request keeps it running, instead of letting it end later and leave the service dead.
      nucleo_->parar = false;
      return;
    }
    anterior_vivo = nucleo_->vivos > 0;
    nucleo_->parar = false;
    nucleo_->encerrando = false;
    ++nucleo_->vivos;
  }
  if (thread_.joinable()) {
    // A predecessor still leaving is let go; the new worker waits for it before touching the port.
    if (anterior_vivo) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
  ++workers_no_processo_;
  thread_ = std::thread([n = nucleo_] { Worker(n).executar(); });
}

void N1500HardwareService::stop() {
  std::unique_lock trava(nucleo_->m);
  if (nucleo_->vivos > 0) {
    nucleo_->parar = true;
    nucleo_->cv.notify_all();
    nucleo_->cv.wait_for(trava, std::chrono::duration<double>(ESPERA_PARADA_S),
                         [&] { return nucleo_->vivos == 0; });
  }
  const bool terminou = nucleo_->vivos == 0;
  trava.unlock();
  if (terminou && thread_.joinable()) thread_.join();
}

SnapshotN1500 N1500HardwareService::snapshot() const {
  std::lock_guard trava(nucleo_->m);
  return nucleo_->snap;
}

int N1500HardwareService::workers_no_processo() { return workers_no_processo_.load(); }

bool N1500HardwareService::worker_vivo() const {
  std::lock_guard trava(nucleo_->m);
  return nucleo_->vivos > 0;
}

}  // namespace korva
