#pragma once
// The cloud service: the session (signed in or not, and with which laboratory), the requests to
// the Korva Cloud, the worker "KDX-Korva-Cloud" that drains the outbox and sends the latest live
// reading, and its status. It never takes part in a test: publishing only queues or replaces, and
// every network wait happens on the worker (or on the caller's own background thread for a
// sign-in).
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/arquivo_json.h"
#include "cloud/cliente_http.h"
#include "cloud/cofre_segredos.h"

namespace korva {

class FilaCloud;

// A failure of authentication or of talking to the cloud, in the operator's words.
class CloudErro : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The server ended the session in use (401): the local session is already over when this is
// thrown; the outbox is kept for the next sign-in to the same laboratory.
class CloudSessaoEncerrada : public CloudErro {
 public:
  using CloudErro::CloudErro;
};

// The server answered and refused this one request (a 4xx other than 401 and 429, or `ok`
// false): a fault of the event, not of the connection. Every other failure means the cloud cannot
// be reached or cannot take anything now.
class CloudRecusa : public CloudErro {
 public:
  using CloudErro::CloudErro;
};

inline constexpr double INTERVALO_LIVE_S = 0.75;
inline constexpr double INTERVALO_IDLE_S = 0.35;
inline constexpr int EVENTOS_POR_PASSADA = 8;
inline constexpr double PARADA_CLOUD_S = 1.5;
inline constexpr const char* ARQUIVO_FILA = "korva_cloud_queue.db";
// Environment: the base URL in use and a token that signs the installation in on its own (with
// `enabled` and `lab_id` in the settings).
inline constexpr const char* VARIAVEL_URL = "KDX_KORVA_CLOUD_URL";
inline constexpr const char* VARIAVEL_TOKEN = "KDX_KORVA_CLOUD_TOKEN";

inline constexpr const char* MSG_ENCERRADO_ADMIN =
    "Este acesso foi encerrado pelo administrador. Entre novamente.";
inline constexpr const char* MSG_NAO_CONFIGURADO = "Korva Cloud nao configurado";
inline constexpr const char* MSG_SEM_COFRE =
    "Este computador não tem um cofre de senhas disponível; a sessão do Korva Cloud não pode ser "
    "protegida.";

// A copy of the status, made on every call. Texts from the server (its `error`) travel in
// `message`/`last_error` as they came: whoever shows them shows them as plain text.
struct StatusCloud {
  std::string state;  // "disabled", "offline", "online", "auth_required"
  std::string message;
  std::string last_success_at;
  std::string last_error;
  bool authenticated = false;
  std::int64_t pending_events = 0;
  std::string user_email;
  std::string lab_id;
  std::optional<Json> provisioning;  // only in the answer of a sign-in that carried one
};

class KorvaCloudService {
 public:
  // What the service is made of; tests put their own parts here.
  struct Dependencias {
    // Folder of korva_cloud.json and korva_cloud_queue.db (empty: the program's data folder).
    QString pasta_dados;
    // Both must outlive every worker of the process (the program's own are globals).
    http::TransporteHttp* transporte = nullptr;  // none: the shared libcurl client
    CofreSegredos* cofre = nullptr;              // none: the system's storage
    // This computer's installation identifier (none: computed from the machine).
    std::function<std::string()> installation_id;
    // Seconds on a monotonic clock (none: steady_clock).
    std::function<double()> relogio;
    // The environment (none: the process's); read for VARIAVEL_URL and VARIAVEL_TOKEN.
    std::function<QString(const char*)> ambiente;
    long prazo_conexao_ms = http::PRAZO_CONEXAO_MS;
    long prazo_total_ms = http::PRAZO_TOTAL_MS;
  };

  explicit KorvaCloudService(const QString& versao);
  KorvaCloudService(const QString& versao, Dependencias dependencias);
  ~KorvaCloudService();
  KorvaCloudService(const KorvaCloudService&) = delete;
  KorvaCloudService& operator=(const KorvaCloudService&) = delete;

  Json config() const;
  bool autenticado() const;
  std::string installation_id() const;
  std::string lab_id() const;
  // The base URL requests go to (the environment's, the settings', the built-in one), trailing
  // "/" removed; CloudErro when it is not https with a host.
  std::string base_url() const;

  void iniciar();
  // Raises stop, wake and the transfer's cancel; waits at most `timeout_s` (negative: 0). A
  // worker still blocked is let go: it holds its own state and ends on its own.
  void parar(double timeout_s = 2.0);
  // Worker threads of this kind started and not yet ended, in the whole process (main leaves
  // without static destructors while one is alive).
  static int workers_no_processo();

  StatusCloud snapshot_status() const;

  // Signs in (blocking: run it on a background thread). CloudErro on any failure, and then
  // nothing is stored.
  StatusCloud entrar(const std::string& email, const std::string& senha,
                     const std::string& equipment_serial = {});
  // Stores the session of a sign-in answer; `endpoint` empty: the base URL in use.
  StatusCloud configurar_sessao(const Json& resposta, const std::string& endpoint = {});
  // Signs out: tells the server when a token is in use (failures ignored) and ends the local
  // session. Events not yet sent stay queued for their laboratory.
  void sair();

  // Queues an event for the laboratory signed in; nothing (and no id) when the cloud is not
  // enabled. Throws FilaErro when the outbox cannot take it.
  // `pdf_path`: a report encoded into `payload.report_pdf_base64` when the event is sent.
  std::optional<std::string> enfileirar_evento(const std::string& event_type, const Json& payload,
                                               const std::string& event_id = {},
                                               const QString& pdf_path = {});
  // Queues the report of a saved test ("test.report.available"); nothing (and no id) when the PDF
  // is missing, unreadable, not a PDF or too large, or when the cloud is not enabled. Throws
  // FilaErro when the outbox cannot take it.
  std::optional<std::string> enfileirar_relatorio(const std::string& cloud_test_id,
                                                  long long local_test_id,
                                                  const QString& relatorio_pdf);
  // Replaces the live slot (the worker sends only the latest); nothing when not signed in. Taken
  // by value: a payload built for it is moved in, not copied, on every sample.
  void publicar_live(Json payload);

  // One JSON request to the cloud by its rules: `token` absent = the token in use, empty = none.
  // Throws CloudErro (CloudSessaoEncerrada when a 401 ended the session in use).
  Json http_json(const std::string& caminho, const std::string& metodo = "GET",
                 const std::optional<Json>& payload = std::nullopt,
                 const std::optional<std::string>& token = std::nullopt);

  // The laboratory's scheduled samples (the objects of the answer's list), at most `limite`
  // (held to 1..500). CloudErro when not signed in or the answer holds no list.
  std::vector<Json> listar_amostras(int limite = 200);
  // The next batch of the workspace after the stored cursor, at most `limite` tests (held to
  // 1..500); the cursor does not move. CloudErro when not signed in or the answer has no
  // `tests` list.
  Json sincronizar_workspace(int limite = 100);
  // The batch was stored: its cursor (the stored one when it brings none) and revisions saved.
  void confirmar_workspace(const Json& lote);

  // The outbox (tests and the publications read its count).
  FilaCloud* fila() const;

  struct Nucleo;

 private:
  std::shared_ptr<Nucleo> n_;
  std::thread thread_;
};

}  // namespace korva
