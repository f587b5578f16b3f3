#pragma once
// Support tickets: the operator's description, category, priority and up to three photos,
// completed with the company and press registration and a small diagnosis, kept as a JSON file in
// the data folder before anything is posted, and posted (again, later) to the support API.
//
// Every ticket file is written whole through a temporary file and a rename, so none is ever torn;
// a file that cannot be read all the same is reported by the listing and left as it is.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/arquivo_json.h"

namespace korva {
class CofreSegredos;
namespace http {
class TransporteHttp;
}
}  // namespace korva

namespace korva::suporte {

inline constexpr const char* PASTA_RELATOS = "relatos_suporte";
inline constexpr const char* PASTA_ANEXOS = "anexos";  // inside PASTA_RELATOS
inline constexpr const char* ARQUIVO_CONFIG = "suporte_config.json";
inline constexpr int MAX_ANEXOS = 3;
inline constexpr qint64 MAX_BYTES_POR_ANEXO = 4194304;
// The support API answers a few hundred bytes; nothing larger is read.
inline constexpr std::size_t MAX_RESPOSTA = 64u * 1024u;
inline constexpr int TIMEOUT_PADRAO_S = 12;
// A ticket file must stay well within what the settings reader accepts, or it could be written
// and never read back (and never sent).
inline constexpr int MAX_CARACTERES_PROBLEMA = 100000;
inline constexpr const char* ENDPOINT_OFICIAL = "https://suporte.kdxkorva.com.br/api/v1/chamados";
inline constexpr const char* EMAIL_PADRAO = "suporte@kdxkorva.com.br";
inline constexpr const char* USER_AGENT = "KDX-Korva-Support";
// ".jpg", ".png", ".jpeg", ".webp", compared in lower case.
const QStringList& EXTENSOES_PERMITIDAS();

inline constexpr const char* MOTIVO_PRIMEIRO_ENVIO = "Aguardando conexão para reenvio automático.";
inline constexpr const char* MOTIVO_REENVIO = "Aguardando próxima tentativa automática.";

// A ticket that cannot be created (description, photos) or written; the message is the
// operator's.
class ErroSuporte : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The settings in use. The token lives in memory only: the file keeps its protected form.
struct ConfigSuporte {
  Json config;        // email_destino, endpoint_api, token_api_protegido, timeout_s, and the rest
  std::string token;  // the bearer token, empty when none (or when it could not be read)
  std::optional<ArquivoIlegivel> ilegivel;  // the file is there but unreadable: left untouched
  QString aviso;  // something the operator should know about the token, in Portuguese
};

struct AnexoValidado {
  QString origem;
  QString nome;  // the safe name
  qint64 tamanho_bytes = 0;
  QString mime_type;
};

// What a ticket needs from the rest of the program.
struct DadosRelato {
  QString problema, categoria, prioridade;
  QString versao_app;
  Json perfil_empresa = Json::object();
  Json perfil_equipamento = Json::object();
  bool equipamento_online = false;
  QString dispositivo_comunicacao;
  QStringList fotos;
};

struct ListaRelatos {
  std::vector<Json> resumos;  // newest first
  // Ticket files that are there but cannot be read: never resent, kept, and shown.
  std::vector<ArquivoIlegivel> danificados;
};

// The base name with every character but letters, digits, ".", "_", "-" and blanks replaced by
// "_", trimmed; "anexo" when nothing is left.
QString nome_seguro(const QString& caminho);
// A media type from the name ("application/octet-stream" when it tells none).
QString mime_do_nome(const QString& nome);
// Throws ErroSuporte with the operator's message.
std::vector<AnexoValidado> validar_anexos(const QStringList& caminhos);
// "SUP-AAAAMMDD-HHMMSS-XXXXX".
QString novo_id_relato(const QDateTime& agora);

class ServicoSuporte {
 public:
  ServicoSuporte(QString pasta_dados, http::TransporteHttp& transporte, CofreSegredos& cofre);

  QString pasta_relatos() const;
  QString pasta_anexos() const;
  QString caminho_config() const;

  // Reads the settings over the defaults; moves a token found in clear into the secret storage.
  ConfigSuporte carregar_configuracao();
  // What the operator should be told about the token since the last call (then forgotten).
  QString tomar_aviso();
  // A new record, photos already copied into its folder; no ticket file yet.
  Json criar_relato(const DadosRelato& dados);
  // Writes the ticket file (throws ErroSuporte when it cannot), then posts it.
  Json enviar_relato(const Json& relato);
  ListaRelatos listar_relatos() const;
  // The record with its path under "caminho"; nothing (and the cause) when unreadable.
  std::optional<Json> carregar_relato(const QString& caminho, QString* erro = nullptr) const;
  Json reenviar_relato_arquivo(const QString& caminho);
  std::vector<Json> reenviar_pendentes(int limite = 20);

  // The body posted for a record.
  static Json payload_api(const Json& relato);

  // Raised: a post in progress stops at once (shutdown).
  void definir_cancelamento(const std::atomic<bool>* cancelar) { cancelar_ = cancelar; }
  // The clock of the records (tests).
  void definir_relogio(std::function<QDateTime()> agora) { agora_ = std::move(agora); }

 private:
  struct Postagem {
    bool ok = false;
    long http_status = 0;
    std::string resposta, protocolo, email_id;
    std::string endpoint;
    std::string erro;
  };
  Postagem postar(const Json& relato);
  void registrar_envio(const QString& caminho, const QString& status, const Json& detalhes);
  QString caminho_relato(const Json& relato) const;
  QDateTime agora() const;

  QString pasta_dados_;
  http::TransporteHttp& transporte_;
  CofreSegredos& cofre_;
  const std::atomic<bool>* cancelar_ = nullptr;
  std::function<QDateTime()> agora_;
  std::mutex trava_;
  // A token this computer could not protect: used until the program closes, kept nowhere.
  std::string token_sessao_;
  QString aviso_;
};

}  // namespace korva::suporte
