#include "cloud/cloud_sync.h"

#include <QSysInfo>
#include <QUrl>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>

#include "base/caminhos.h"
#include "cloud/cloud_config.h"
#include "cloud/cloud_util.h"
#include "cloud/fila_cloud.h"
#include "cloud/identidade_instalacao.h"
#include "cloud/publicacoes_cloud.h"
#include "platform/plataforma.h"

namespace korva {

namespace {

constexpr const char* MSG_HTTPS = "O endereco do Korva Cloud precisa usar HTTPS.";
constexpr const char* MSG_TAMANHO = "A resposta do Korva Cloud excedeu o limite permitido.";
constexpr const char* MSG_INVALIDA = "O Korva Cloud retornou uma resposta invalida.";
constexpr const char* MSG_RECUSADA = "Operacao recusada pelo Korva Cloud.";
constexpr const char* MSG_SESSAO_INVALIDA = "O servidor nao retornou uma sessao valida.";
// A credential never follows a redirect: the request is not repeated anywhere else.
constexpr const char* MSG_REDIRECIONAMENTO =
    "O Korva Cloud redirecionou o pedido para outro endereco; por seguranca o pedido nao foi "
    "repetido.";
constexpr const char* MSG_GRAVAR_CONFIG =
    "Nao foi possivel gravar as configuracoes do Korva Cloud (korva_cloud.json).";
constexpr const char* MSG_DESCONECTADO = "Korva Cloud desconectado";
constexpr const char* CHAVE_ENDPOINT = "access_token_endpoint_protected";

std::atomic<int> workers_no_processo_{0};
// How often the worker asks the secret storage again for a form it could not read.
constexpr double REPETIR_COFRE_S = 30.0;
// How often an outbox that could not be opened is tried again.
constexpr double REABRIR_FILA_S = 5.0;

std::string aparar(const std::string& s) {
  return QString::fromStdString(s).trimmed().toStdString();
}

std::string texto(const Json& obj, const char* chave) {
  if (!obj.is_object()) return {};
  auto it = obj.find(chave);
  if (it == obj.end() || !it->is_string()) return {};
  return aparar(it->get<std::string>());
}

// The base URL with its trailing "/" removed; empty when it is not https with a host.
std::string normalizar_base(const std::string& bruta) {
  QString u = QString::fromStdString(bruta).trimmed();
  while (u.endsWith('/')) u.chop(1);
  const QUrl url(u, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().compare("https", Qt::CaseInsensitive) != 0 ||
      url.host().isEmpty())
    return {};
  return u.toStdString();
}

std::string corpo_compacto(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool menciona_sessao(const std::string& erro) {
  return QString::fromStdString(erro).contains(QStringLiteral("sessao"), Qt::CaseInsensitive);
}

std::string descricao_plataforma() {
  return (QSysInfo::kernelType() + '-' + QSysInfo::kernelVersion() + '-' +
          QSysInfo::prettyProductName())
      .simplified()
      .toStdString();
}

double segundos_monotonicos() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

struct KorvaCloudService::Nucleo {
  std::string versao;
  QString arquivo_config;
  QString arquivo_fila;
  http::TransporteHttp* transporte = nullptr;
  CofreSegredos* cofre = nullptr;
  std::function<double()> relogio;
  std::function<QString(const char*)> ambiente;
  long prazo_conexao_ms = http::PRAZO_CONEXAO_MS;
  long prazo_total_ms = http::PRAZO_TOTAL_MS;
  // The outbox, opened once it can be (a folder that could not be written at start may be
  // writable later); never replaced once open.
  std::mutex m_fila;
  std::unique_ptr<FilaCloud> dona_fila;
  std::atomic<FilaCloud*> fila_aberta{nullptr};
  double ultima_abertura = 0;
  bool abriu_alguma_vez = false;

  // The outbox, or nothing while it cannot be opened (tried again at most every few seconds;
  // `erro` gets the cause of the last failure).
  FilaCloud* fila(std::string* erro = nullptr) {
    if (FilaCloud* f = fila_aberta.load()) return f;
    std::lock_guard t(m_fila);
    if (FilaCloud* f = fila_aberta.load()) return f;
    const double agora = relogio();
    if (abriu_alguma_vez && agora - ultima_abertura < REABRIR_FILA_S) {
      if (erro) *erro = "A fila do Korva Cloud nao pode ser aberta.";
      return nullptr;
    }
    abriu_alguma_vez = true;
    ultima_abertura = agora;
    try {
      dona_fila = std::make_unique<FilaCloud>(arquivo_fila);
      fila_aberta = dona_fila.get();
      return dona_fila.get();
    } catch (const std::exception& e) {
      std::printf("Aviso Korva Cloud: fila local indisponivel: %s\n", e.what());
      std::fflush(stdout);
      if (erro) *erro = e.what();
      return nullptr;
    }
  }

  // The settings, replaced whole; readers take a copy of the pointer.
  mutable std::mutex m_config;
  std::shared_ptr<const Json> config;
  // Sign-in, sign-out and the end of a session, one at a time.
  std::mutex m_sessao;

  mutable std::mutex m_status;
  std::string state, message, last_success_at, last_error;
  // A session ended by the server: its reason stays on the status line until a new sign-in.
  bool manter_motivo = false;

  std::mutex m_live;
  std::optional<Json> live;
  std::int64_t revisao = 0;
  std::int64_t revisao_enviada = 0;
  std::optional<double> ultimo_live;  // worker only
  // While the cloud cannot be reached the whole outbox waits together (its oldest event first
  // once it can), instead of each event on its own growing delay: the newer events, having failed
  // fewer times, would otherwise come due first and reach the cloud before the older ones.
  std::atomic<double> fila_pausada_ate{0};  // on `relogio`
  int falhas_seguidas = 0;                  // worker only

  // Secrets read back from the cofre, by their stored form, and the forms it could not read. A
  // storage that does not answer costs seconds a lookup: the UI thread (a live publication every
  // sample asks whether the installation is signed in) never asks again after a failure; only the
  // worker does, now and then.
  struct Lido {
    std::optional<std::string> valor;
    double quando = 0;
  };
  mutable std::mutex m_cofre;
  mutable std::map<std::string, Lido> lidos;
  std::atomic<std::thread::id> id_worker{};

  // Worker control.
  std::mutex m;
  std::condition_variable cv;
  bool parar = false;
  bool acordar = false;
  int vivos = 0;
  // Raised by a stop: ends the worker's transfer at once. Requests of other threads (a sign-in)
  // are not the worker's and go on.
  std::atomic<bool> cancelar{false};
  // Raised when the service goes: nothing is waited for any more.
  std::atomic<bool> destruido{false};
  std::string ultimo_aviso_fila;  // worker only

  std::shared_ptr<const Json> cfg() const {
    std::lock_guard t(m_config);
    return config;
  }

  void trocar_config(Json nova) {
    auto p = std::make_shared<const Json>(std::move(nova));
    std::lock_guard t(m_config);
    config = std::move(p);
  }

  QString env(const char* nome) const { return ambiente(nome).trimmed(); }

  // Messages and errors may carry the server's own text (its `error`): they are stored as they
  // came, and every screen shows them as plain text, never rich text.
  // `manter`: a reason the worker's idle passes must not replace (a session the server ended);
  // any other status clears it.
  void set_status(const std::string& s, const std::string& msg, const std::string& erro = {},
                  bool manter = false) {
    std::lock_guard t(m_status);
    manter_motivo = manter;
    state = s;
    message = aparar(msg);
    last_error = aparar(erro);
    if (s == "online") last_success_at = cloud::agora_iso();
  }

  void acordar_worker() {
    {
      std::lock_guard t(m);
      acordar = true;
    }
    cv.notify_all();
  }

  std::optional<std::string> ler_segredo(const std::string& forma) const {
    if (forma.empty()) return std::nullopt;
    const double agora = relogio();
    {
      std::lock_guard t(m_cofre);
      auto it = lidos.find(forma);
      if (it != lidos.end()) {
        const bool repetir = !it->second.valor && std::this_thread::get_id() == id_worker.load() &&
                             agora - it->second.quando >= REPETIR_COFRE_S;
        if (!repetir) return it->second.valor;
      }
    }
    std::optional<std::string> s;
    try {
      s = cofre->ler(forma);
    } catch (const std::exception&) {
      s.reset();
    }
    std::lock_guard t(m_cofre);
    lidos[forma] = Lido{s, agora};
    return s;
  }

  void esquecer_segredo(const std::string& forma) {
    if (forma.empty()) return;
    {
      std::lock_guard t(m_cofre);
      lidos.erase(forma);
    }
    try {
      cofre->apagar(forma);
    } catch (const std::exception&) {
    }
  }

  std::string base_bruta(const Json& c) const {
    const QString e = env(VARIAVEL_URL);
    if (!e.isEmpty()) return e.toStdString();
    const std::string s = texto(c, "api_base_url");
    return s.empty() ? std::string(cloud::ENDPOINT_PADRAO) : s;
  }

  std::string base_url() const {
    const std::string b = normalizar_base(base_bruta(*cfg()));
    if (b.empty()) throw CloudErro(MSG_HTTPS);
    return b;
  }

  // The environment's token, or the stored one when it was stored for the base URL in use.
  std::string token_em_uso() const {
    const QString e = env(VARIAVEL_TOKEN);
    if (!e.isEmpty()) return e.toStdString();
    const auto c = cfg();
    const std::string forma = texto(*c, "access_token_protected");
    if (forma.empty()) return {};
    const std::string base = normalizar_base(base_bruta(*c));
    if (base.empty()) return {};
    const std::optional<std::string> endpoint = ler_segredo(texto(*c, CHAVE_ENDPOINT));
    if (!endpoint || normalizar_base(*endpoint) != base) return {};
    const std::optional<std::string> token = ler_segredo(forma);
    return token ? aparar(*token) : std::string();
  }

  bool autenticado() const {
    const auto c = cfg();
    const auto it = c->find("enabled");
    if (it == c->end() || !it->is_boolean() || !it->get<bool>()) return false;
    if (texto(*c, "lab_id").empty()) return false;
    return !token_em_uso().empty();
  }

  StatusCloud snapshot() const {
    StatusCloud s;
    {
      std::lock_guard t(m_status);
      s.state = state;
      s.message = message;
      s.last_success_at = last_success_at;
      s.last_error = last_error;
    }
    s.authenticated = autenticado();
    FilaCloud* f = fila_aberta.load();
    s.pending_events = f ? f->quantidade() : 0;
    const auto c = cfg();
    s.user_email = texto(*c, "user_email");
    s.lab_id = texto(*c, "lab_id");
    return s;
  }

  // Ends the local session: the settings go back to the defaults but for the installation and the
  // base URL; the outbox is kept (each row waits for a session of its own laboratory). With
  // `somente_token`, nothing happens unless that token is still the one in use (a sign-in may
  // have replaced it while the request was under way).
  void encerrar_sessao_local(const std::string& mensagem,
                             const std::optional<std::string>& somente_token = std::nullopt) {
    std::lock_guard s(m_sessao);
    if (somente_token && token_em_uso() != *somente_token) return;
    const auto antiga = cfg();
    Json nova = cloud::config_padrao();
    for (const char* chave : {"installation_id", "api_base_url", "installation_identity_version"})
      if (antiga->contains(chave)) nova[chave] = (*antiga)[chave];
    if (!cloud::salvar_configuracao(arquivo_config, nova))
      std::printf("Aviso Korva Cloud: nao foi possivel gravar o fim da sessao em %s\n",
                  qUtf8Printable(arquivo_config));
    trocar_config(nova);
    esquecer_segredo(texto(*antiga, "access_token_protected"));
    esquecer_segredo(texto(*antiga, CHAVE_ENDPOINT));
    set_status("auth_required", mensagem, mensagem, mensagem == MSG_ENCERRADO_ADMIN);
  }

  Json http_json(const std::string& caminho, const std::string& metodo,
                 const std::optional<Json>& payload, const std::optional<std::string>& token,
                 const std::atomic<bool>* cancelar_pedido) {
    const std::string base = base_url();
    std::string rel = caminho;
    rel.erase(0, rel.find_first_not_of('/') == std::string::npos ? rel.size()
                                                                 : rel.find_first_not_of('/'));
    http::Pedido p;
    p.metodo = metodo;
    p.url = base + "/" + rel;
    p.user_agent = "KDX-Korva/" + versao;
    p.cabecalhos.emplace_back("Accept", "application/json");
    p.cabecalhos.emplace_back("X-Installation-ID", texto(*cfg(), "installation_id"));
    const std::string em_uso = token_em_uso();
    const std::string tok = token ? aparar(*token) : em_uso;
    const bool sessao_atual = !tok.empty() && tok == em_uso;
    if (!tok.empty()) p.cabecalhos.emplace_back("Authorization", "Bearer " + tok);
    if (payload) {
      p.corpo = corpo_compacto(*payload);
      p.cabecalhos.emplace_back("Content-Type", "application/json; charset=utf-8");
    }
    p.prazo_conexao_ms = prazo_conexao_ms;
    p.prazo_total_ms = prazo_total_ms;
    p.max_resposta = http::MAX_RESPOSTA_PADRAO;
    p.seguir_redirecionamentos = false;
    p.cancelar = cancelar_pedido;

    http::Resposta r;
    try {
      r = transporte->enviar(p);
    } catch (const http::ErroHttp& e) {
      switch (e.tipo()) {
        case http::FalhaHttp::Endereco:
          throw CloudErro(MSG_HTTPS);
        case http::FalhaHttp::Tamanho:
          throw CloudErro(MSG_TAMANHO);
        case http::FalhaHttp::Redirecionamento:
          throw CloudErro(MSG_REDIRECIONAMENTO);
        default:
          throw CloudErro(std::string("Nao foi possivel acessar o Korva Cloud: ") + e.what());
      }
    }
    if (r.corpo.size() > http::MAX_RESPOSTA_PADRAO) throw CloudErro(MSG_TAMANHO);
    if (r.status >= 300 && r.status < 400) throw CloudErro(MSG_REDIRECIONAMENTO);
    if (r.status < 200 || r.status > 299) {
      std::string detalhe;
      try {
        const Json j = Json::parse(r.corpo);
        if (j.is_object())
          detalhe = texto(j, "error");
        else
          detalhe = QString::fromUtf8(r.corpo).left(300).trimmed().toStdString();
      } catch (const Json::exception&) {
        detalhe = QString::fromUtf8(r.corpo).left(300).trimmed().toStdString();
      }
      if (detalhe.empty()) detalhe = "Korva Cloud retornou HTTP " + std::to_string(r.status) + ".";
      if (r.status == 401 && sessao_atual) {
        encerrar_sessao_local(MSG_ENCERRADO_ADMIN, tok);
        throw CloudSessaoEncerrada(detalhe);
      }
      if (r.status >= 400 && r.status < 500 && r.status != 429) throw CloudRecusa(detalhe);
      throw CloudErro(detalhe);
    }
    if (r.corpo.empty()) return Json::object();
    Json j;
    try {
      j = Json::parse(r.corpo);
    } catch (const Json::exception&) {
      throw CloudErro(MSG_INVALIDA);
    }
    if (!j.is_object() && !j.is_array()) throw CloudErro(MSG_INVALIDA);
    if (j.is_object()) {
      auto ok = j.find("ok");
      if (ok != j.end() && ok->is_boolean() && !ok->get<bool>()) {
        const std::string erro = texto(j, "error");
        throw CloudRecusa(erro.empty() ? std::string(MSG_RECUSADA) : erro);
      }
    }
    return j;
  }

  bool parada() {
    std::lock_guard t(m);
    return parar;
  }

  void aviso_fila(const std::exception& e) {
    const std::string msg = e.what();
    if (msg == ultimo_aviso_fila) return;  // once per cause, not every 0.35 s
    ultimo_aviso_fila = msg;
    std::printf("Aviso Korva Cloud: fila local indisponivel: %s\n", msg.c_str());
    std::fflush(stdout);
  }

  void enviar_fila() {
    if (relogio() < fila_pausada_ate) return;
    FilaCloud* fila = this->fila();
    if (!fila) return;
    const std::string lab = texto(*cfg(), "lab_id");
    std::vector<FilaCloud::Evento> eventos;
    try {
      eventos = fila->proximos(lab, EVENTOS_POR_PASSADA);
    } catch (const std::exception& e) {
      aviso_fila(e);
      return;
    }
    for (const auto& ev : eventos) {
      if (parada()) break;
      std::string erro;
      bool fora_do_ar = false;
      try {
        Json envelope = Json::parse(ev.payload_json);
        if (!ev.pdf_path.empty() && envelope.is_object()) {
          // Encoded only now: the outbox keeps a path, not megabytes of Base64.
          const std::string b64 =
              cloud::codificar_relatorio_pdf(QString::fromStdString(ev.pdf_path));
          Json& corpo = envelope["payload"];
          if (!corpo.is_object()) corpo = Json::object();
          corpo["report_pdf_base64"] = b64.empty() ? Json(nullptr) : Json(b64);
        }
        http_json("/api/v1/events", "POST", envelope, std::nullopt, &cancelar);
        fila->concluir(ev.event_id);
        falhas_seguidas = 0;
        ultimo_aviso_fila.clear();
        set_status("online", "Dados sincronizados");
        continue;
      } catch (const CloudSessaoEncerrada&) {
        break;  // the row waits untouched; the status keeps the server's reason
      } catch (const CloudRecusa& e) {
        erro = e.what();
      } catch (const CloudErro& e) {
        erro = e.what();
        fora_do_ar = true;
      } catch (const Json::exception&) {
        erro = MSG_INVALIDA;
      } catch (const std::exception& e) {
        aviso_fila(e);  // the outbox itself failed
        break;
      }
      if (parada()) break;  // a transfer cut by the shutdown is not the row's failure
      try {
        if (fora_do_ar) {
          // The same growing delay, for the whole laboratory's outbox at once.
          falhas_seguidas = std::min(falhas_seguidas + 1, 9);
          const double atraso = std::ldexp(1.0, falhas_seguidas);
          fila_pausada_ate = relogio() + atraso;
          fila->falhar(ev.event_id, ev.attempts + 1, erro, atraso);
          fila->adiar_lab(lab, atraso);
        } else {
          fila->falhar(ev.event_id, ev.attempts + 1, erro);
        }
      } catch (const std::exception& e) {
        aviso_fila(e);
      }
      set_status(menciona_sessao(erro) ? "auth_required" : "offline", "Sincronizacao pendente",
                 erro);
      break;
    }
    if (!eventos.empty()) {
      try {
        fila->recontar();
      } catch (const std::exception& e) {
        aviso_fila(e);
      }
    }
  }

  void enviar_live() {
    const double agora = relogio();
    if (ultimo_live && agora - *ultimo_live < INTERVALO_LIVE_S) return;
    Json copia;
    std::int64_t rev = 0;
    {
      std::lock_guard t(m_live);
      if (!live || revisao == revisao_enviada) return;
      copia = *live;
      rev = revisao;
    }
    const std::string lab =
        QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(texto(*cfg(), "lab_id"))))
            .toStdString();
    try {
      http_json("/api/v1/labs/" + lab + "/live", "PUT", copia, std::nullopt, &cancelar);
      {
        std::lock_guard t(m_live);
        revisao_enviada = std::max(revisao_enviada, rev);
      }
      ultimo_live = relogio();
      set_status("online", "Monitoramento ao vivo");
    } catch (const CloudSessaoEncerrada&) {
      ultimo_live = relogio();
    } catch (const CloudErro& e) {
      ultimo_live = relogio();
      if (parada()) return;
      const std::string erro = e.what();
      set_status(menciona_sessao(erro) ? "auth_required" : "offline",
                 "Telemetria aguardando conexao", erro);
    }
  }

  void passada() {
    if (autenticado()) {
      enviar_fila();
      if (!parada()) enviar_live();
      return;
    }
    std::lock_guard t(m_status);
    if (manter_motivo) return;
    state = "disabled";
    message = MSG_NAO_CONFIGURADO;
    last_error.clear();
  }

  void laco() {
    plataforma::nomear_thread("KDX-Korva-Cloud");
    {
      // A predecessor that a stop gave up waiting for may still be leaving (or, restarted before
      // it saw the stop, go on as the worker): one worker at a time.
      std::unique_lock t(m);
      cv.wait(t, [&] { return vivos == 1 || parar; });
    }
    id_worker = std::this_thread::get_id();
    if (FilaCloud* f = fila_aberta.load()) {
      try {
        f->recontar();
      } catch (const std::exception& e) {
        aviso_fila(e);
      }
    }
    while (!parada()) {
      try {
        passada();
      } catch (const std::exception& e) {
        aviso_fila(e);
      }
      std::unique_lock t(m);
      cv.wait_for(t, std::chrono::duration<double>(INTERVALO_IDLE_S),
                  [&] { return acordar || parar; });
      acordar = false;
    }
    {
      std::lock_guard t(m);
      --vivos;
    }
    cv.notify_all();
    --workers_no_processo_;
  }
};

KorvaCloudService::KorvaCloudService(const QString& versao)
    : KorvaCloudService(versao, Dependencias{}) {}

KorvaCloudService::KorvaCloudService(const QString& versao, Dependencias d)
    : n_(std::make_shared<Nucleo>()) {
  n_->versao = versao.trimmed().toStdString();
  const QString pasta = d.pasta_dados.isEmpty() ? caminhos::PASTA_DADOS() : d.pasta_dados;
  n_->arquivo_config = pasta + '/' + cloud::ARQUIVO_CONFIG;
  n_->arquivo_fila = pasta + '/' + ARQUIVO_FILA;
  n_->transporte = d.transporte ? d.transporte : &http::transporte_padrao();
  n_->cofre = d.cofre ? d.cofre : &cofre_do_sistema();
  n_->relogio = d.relogio ? std::move(d.relogio) : segundos_monotonicos;
  n_->ambiente = d.ambiente ? std::move(d.ambiente)
                            : [](const char* nome) { return qEnvironmentVariable(nome); };
  n_->prazo_conexao_ms = d.prazo_conexao_ms;
  n_->prazo_total_ms = d.prazo_total_ms;

  const std::string inst =
      d.installation_id ? d.installation_id() : cloud::calcular_installation_id();
  cloud::ConfigCarregada carregada = cloud::carregar_configuracao(n_->arquivo_config, inst);
  if (carregada.ilegivel)
    std::printf("Aviso Korva Cloud: %s\n", qUtf8Printable(carregada.ilegivel->mensagem()));
  n_->trocar_config(std::move(carregada.config));
  n_->fila();
  if (n_->autenticado())
    n_->set_status("offline", "Aguardando sincronizacao");
  else
    n_->set_status("disabled", MSG_NAO_CONFIGURADO);
  std::fflush(stdout);
}

KorvaCloudService::~KorvaCloudService() {
  n_->destruido = true;
  parar(PARADA_CLOUD_S);
}

Json KorvaCloudService::config() const { return *n_->cfg(); }
bool KorvaCloudService::autenticado() const { return n_->autenticado(); }
std::string KorvaCloudService::installation_id() const {
  return texto(*n_->cfg(), "installation_id");
}
std::string KorvaCloudService::lab_id() const { return texto(*n_->cfg(), "lab_id"); }
std::string KorvaCloudService::base_url() const { return n_->base_url(); }
FilaCloud* KorvaCloudService::fila() const { return n_->fila_aberta.load(); }
int KorvaCloudService::workers_no_processo() { return workers_no_processo_.load(); }
StatusCloud KorvaCloudService::snapshot_status() const { return n_->snapshot(); }

void KorvaCloudService::iniciar() {
  bool anterior_vivo = false;
  {
    std::lock_guard t(n_->m);
    if (n_->vivos > 0 && !n_->parar) return;  // already running
    anterior_vivo = n_->vivos > 0;
    n_->parar = false;
    n_->cancelar = false;
    ++n_->vivos;
  }
  if (thread_.joinable()) {
    if (anterior_vivo)
      thread_.detach();
    else
      thread_.join();
  }
  ++workers_no_processo_;
  thread_ = std::thread([n = n_] { n->laco(); });
}

void KorvaCloudService::parar(double timeout_s) {
  std::unique_lock t(n_->m);
  if (n_->vivos > 0) {
    n_->parar = true;
    n_->cancelar = true;
    n_->cv.notify_all();
    n_->cv.wait_for(t, std::chrono::duration<double>(std::max(timeout_s, 0.0)),
                    [&] { return n_->vivos == 0; });
  }
  const bool terminou = n_->vivos == 0;
  t.unlock();
  if (!thread_.joinable()) return;
  if (terminou)
    thread_.join();
  else
    thread_.detach();  // still blocked in a request; it holds its own reference to the state
}

Json KorvaCloudService::http_json(const std::string& caminho, const std::string& metodo,
                                  const std::optional<Json>& payload,
                                  const std::optional<std::string>& token) {
  return n_->http_json(caminho, metodo, payload, token, &n_->destruido);
}

StatusCloud KorvaCloudService::entrar(const std::string& email, const std::string& senha,
                                      const std::string& equipment_serial) {
  Json corpo = Json::object();
  corpo["email"] = QString::fromStdString(email).trimmed().toLower().toStdString();
  corpo["password"] = senha;
  corpo["installation_id"] = installation_id();
  corpo["app_version"] = n_->versao;
  corpo["platform"] = descricao_plataforma();
  corpo["equipment_serial"] = aparar(equipment_serial);
  const std::string base = n_->base_url();
  const Json resposta =
      n_->http_json("/api/v1/session", "POST", corpo, std::string(), &n_->destruido);
  try {
    return configurar_sessao(resposta, base);
  } catch (const CloudErro&) {
    // The session the server opened cannot be kept here: it is closed there too.
    const std::string token = texto(resposta, "access_token");
    if (!token.empty()) {
      try {
        n_->http_json("/api/v1/session", "DELETE", Json::object(), token, &n_->destruido);
      } catch (const std::exception&) {
      }
    }
    throw;
  }
}

StatusCloud KorvaCloudService::configurar_sessao(const Json& resposta,
                                                 const std::string& endpoint) {
  const std::string token = texto(resposta, "access_token");
  const Json vazio = Json::object();
  auto objeto = [&](const char* chave) -> const Json& {
    if (!resposta.is_object()) return vazio;
    auto it = resposta.find(chave);
    return it != resposta.end() && it->is_object() ? *it : vazio;
  };
  const std::string lab = texto(objeto("lab"), "id");
  if (token.empty() || lab.empty()) throw CloudErro(MSG_SESSAO_INVALIDA);
  std::string base = aparar(endpoint);
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (base.empty()) base = n_->base_url();

  // The token and the address it belongs to, both protected: a settings file edited to point
  // elsewhere (it lives in a folder other accounts may write) does not carry the token along.
  std::optional<std::string> forma_token;
  std::optional<std::string> forma_endpoint;
  try {
    forma_token = n_->cofre->proteger(token);
    if (forma_token) forma_endpoint = n_->cofre->proteger(base);
  } catch (const std::exception&) {
  }
  if (!forma_token || !forma_endpoint) {
    if (forma_token) n_->esquecer_segredo(*forma_token);
    throw CloudErro(MSG_SEM_COFRE);
  }
  {
    std::lock_guard s(n_->m_sessao);
    const auto antiga = n_->cfg();
    Json nova = *antiga;
    nova["enabled"] = true;
    nova["api_base_url"] = base;
    nova["organization_id"] = texto(objeto("organization"), "id");
    nova["lab_id"] = lab;
    nova["user_id"] = texto(objeto("user"), "id");
    nova["user_email"] = texto(objeto("user"), "email");
    nova["access_token_protected"] = *forma_token;
    nova[CHAVE_ENDPOINT] = *forma_endpoint;
    nova["session_expires_at"] = texto(resposta, "expires_at");
    nova["configured_at"] = cloud::agora_iso();
    // The operator asked for this: an unreadable file is kept aside and replaced.
    std::optional<Json> gravada = cloud::salvar_configuracao(n_->arquivo_config, nova, true);
    if (!gravada) {
      n_->esquecer_segredo(*forma_token);
      n_->esquecer_segredo(*forma_endpoint);
      throw CloudErro(MSG_GRAVAR_CONFIG);
    }
    n_->trocar_config(std::move(*gravada));
    for (const char* chave : {"access_token_protected", CHAVE_ENDPOINT}) {
      const std::string velha = texto(*antiga, chave);
      if (!velha.empty() && velha != *forma_token && velha != *forma_endpoint)
        n_->esquecer_segredo(velha);
    }
    n_->set_status("online", "Korva Cloud conectado");
  }
  n_->fila_pausada_ate = 0;  // the cloud answered: what waits is tried at once
  n_->acordar_worker();
  StatusCloud s = n_->snapshot();
  if (resposta.is_object() && resposta.contains("provisioning") &&
      resposta["provisioning"].is_object())
    s.provisioning = resposta["provisioning"];
  return s;
}

namespace {

constexpr const char* MSG_AMOSTRAS_SEM_SESSAO =
    "Entre no Korva Cloud para sincronizar as amostras.";
constexpr const char* MSG_AMOSTRAS_INVALIDAS =
    "O Korva Cloud retornou uma lista de amostras inválida.";
constexpr const char* MSG_WORKSPACE_SEM_SESSAO =
    "Entre no Korva Cloud para sincronizar esta prensa.";
constexpr const char* MSG_WORKSPACE_INVALIDO = "O Korva Cloud retornou uma sincronização inválida.";

std::string consulta(const char* chave, const std::string& valor) {
  return std::string(chave) + "=" +
         QUrl::toPercentEncoding(QString::fromStdString(valor)).toStdString();
}

// The first member among `nomes` that is a list.
const Json* primeira_lista(const Json& obj, std::initializer_list<const char*> nomes) {
  for (const char* nome : nomes) {
    auto it = obj.find(nome);
    if (it != obj.end() && it->is_array()) return &*it;
  }
  return nullptr;
}

long long inteiro(const Json& obj, const char* chave) {
  auto it = obj.find(chave);
  if (it == obj.end()) return 0;
  if (it->is_number_integer()) return it->get<long long>();
  if (it->is_number()) return static_cast<long long>(it->get<double>());
  if (it->is_string()) return QString::fromStdString(it->get<std::string>()).trimmed().toLongLong();
  return 0;
}

}  // namespace

std::vector<Json> KorvaCloudService::listar_amostras(int limite) {
  if (!n_->autenticado()) throw CloudErro(MSG_AMOSTRAS_SEM_SESSAO);
  limite = std::clamp(limite, 1, 500);
  const Json r = n_->http_json("/api/v1/samples?" + consulta("limit", std::to_string(limite)),
                               "GET", std::nullopt, std::nullopt, &n_->destruido);
  const Json* lista = r.is_array() ? &r : nullptr;
  if (!lista && r.is_object()) {
    lista = primeira_lista(r, {"samples", "items", "data", "results"});
    if (!lista) {
      auto d = r.find("data");
      if (d != r.end() && d->is_object())
        lista = primeira_lista(*d, {"samples", "items", "results"});
    }
  }
  if (!lista) throw CloudErro(MSG_AMOSTRAS_INVALIDAS);
  n_->set_status("online", "Agenda sincronizada");
  std::vector<Json> amostras;
  amostras.reserve(lista->size());
  for (const Json& a : *lista)
    if (a.is_object()) amostras.push_back(a);
  return amostras;
}

Json KorvaCloudService::sincronizar_workspace(int limite) {
  if (!n_->autenticado()) throw CloudErro(MSG_WORKSPACE_SEM_SESSAO);
  limite = std::clamp(limite, 1, 500);
  // The cursor is the server's own text: it travels encoded, whatever it holds.
  std::string caminho = "/api/v1/desktop-sync?" + consulta("limit", std::to_string(limite));
  const std::string cursor = texto(*n_->cfg(), "desktop_sync_cursor");
  if (!cursor.empty()) caminho += "&" + consulta("since", cursor);
  Json r = n_->http_json(caminho, "GET", std::nullopt, std::nullopt, &n_->destruido);
  if (!r.is_object() || !r.contains("tests") || !r["tests"].is_array())
    throw CloudErro(MSG_WORKSPACE_INVALIDO);
  n_->set_status("online", "Prensa sincronizada");
  return r;
}

void KorvaCloudService::confirmar_workspace(const Json& lote) {
  if (!lote.is_object()) return;
  std::lock_guard s(n_->m_sessao);
  Json nova = *n_->cfg();
  const std::string cursor = texto(lote, "next_cursor");
  if (!cursor.empty()) nova["desktop_sync_cursor"] = cursor;
  nova["company_profile_revision"] = inteiro(lote, "company_revision");
  nova["equipment_profile_revision"] = inteiro(lote, "equipment_revision");
  nova["equipment_config_revision"] = inteiro(lote, "equipment_config_revision");
  std::optional<Json> gravada = cloud::salvar_configuracao(n_->arquivo_config, nova);
  if (!gravada) throw CloudErro(MSG_GRAVAR_CONFIG);
  n_->trocar_config(std::move(*gravada));
}

void KorvaCloudService::sair() {
  const std::string token = n_->token_em_uso();
  if (!token.empty()) {
    try {
      n_->http_json("/api/v1/session", "DELETE", Json::object(), token, &n_->destruido);
    } catch (const std::exception&) {
      // Signing out locally does not depend on the server hearing it.
    }
  }
  n_->encerrar_sessao_local(MSG_DESCONECTADO);
}

std::optional<std::string> KorvaCloudService::enfileirar_evento(const std::string& event_type,
                                                                const Json& payload,
                                                                const std::string& event_id,
                                                                const QString& pdf_path) {
  const auto c = n_->cfg();
  const auto en = c->find("enabled");
  if (en == c->end() || !en->is_boolean() || !en->get<bool>()) return std::nullopt;
  std::string erro;
  FilaCloud* fila = n_->fila(&erro);
  if (!fila) throw FilaErro(erro);
  Json corpo = payload.is_object() ? payload : Json::object();
  const std::string lab = texto(*c, "lab_id");
  if (!corpo.contains("lab_id")) corpo["lab_id"] = lab;
  if (!corpo.contains("installation_id")) corpo["installation_id"] = texto(*c, "installation_id");
  if (!corpo.contains("app_version")) corpo["app_version"] = n_->versao;
  FilaCloud::Opcoes op;
  op.lab_id = lab;
  op.pdf_path = pdf_path.toStdString();
  const std::string id = fila->adicionar(event_type, corpo, event_id, op);
  n_->acordar_worker();
  return id;
}

std::optional<std::string> KorvaCloudService::enfileirar_relatorio(const std::string& cloud_test_id,
                                                                   long long local_test_id,
                                                                   const QString& relatorio_pdf) {
  if (cloud::codificar_relatorio_pdf(relatorio_pdf).empty()) return std::nullopt;
  return enfileirar_evento("test.report.available",
                           cloud::payload_relatorio(cloud_test_id, local_test_id), {},
                           relatorio_pdf);
}

void KorvaCloudService::publicar_live(Json payload) {
  if (!n_->autenticado()) return;
  const auto c = n_->cfg();
  Json corpo = payload.is_object() ? std::move(payload) : Json::object();
  corpo["lab_id"] = texto(*c, "lab_id");
  corpo["installation_id"] = texto(*c, "installation_id");
  corpo["app_version"] = n_->versao;
  corpo["sent_at"] = cloud::agora_iso();
  {
    std::lock_guard t(n_->m_live);
    n_->live = std::move(corpo);
    ++n_->revisao;
  }
  n_->acordar_worker();
}

}  // namespace korva
