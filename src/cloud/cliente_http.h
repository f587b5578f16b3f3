#pragma once
// The one HTTPS client of the program (cloud, support tickets, updates). Every request has a
// total deadline, a cap on the answer's size, verified TLS (peer and host name, always), HTTPS
// only, and follows no redirect unless the caller asks (and then only to https). Blocking: it runs
// on a worker, never on the UI thread.
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace korva::http {

inline constexpr long PRAZO_CONEXAO_MS = 10000;
inline constexpr long PRAZO_TOTAL_MS = 30000;
inline constexpr std::size_t MAX_RESPOSTA_PADRAO = 8u * 1024u * 1024u;

// Extra trusted CAs (a PEM file), for tests and private deployments; the only way to trust
// another CA.
inline constexpr const char* VARIAVEL_CA = "KDX_KORVA_CA_FILE";

using Cabecalhos = std::vector<std::pair<std::string, std::string>>;

struct Pedido {
  std::string metodo = "GET";        // GET, POST, PUT, DELETE
  std::string url;                   // https only; anything else fails before any connection
  Cabecalhos cabecalhos;             // sent as given ("Accept", "Authorization", ...)
  std::optional<std::string> corpo;  // sent as is when present, even empty
  std::string user_agent;
  long prazo_conexao_ms = PRAZO_CONEXAO_MS;
  long prazo_total_ms = PRAZO_TOTAL_MS;  // the whole request, however the peer drips
  std::size_t max_resposta = MAX_RESPOSTA_PADRAO;
  // Where a credential travels (cloud, support) nothing is followed: a 3xx is a failure. Only a
  // download may follow, and then to https alone, without the credential headers.
  bool seguir_redirecionamentos = false;
  int max_redirecionamentos = 5;
  // Read during the transfer; true aborts it at once (shutdown).
  const std::atomic<bool>* cancelar = nullptr;
  // Streaming: when set, a 2xx answer's body is handed over here piece by piece as it arrives
  // and never kept (Resposta::corpo stays empty); `max_resposta` still caps the total, counted
  // as the bytes arrive. Returning false stops the transfer at once (FalhaHttp::Cancelado). The
  // body of a non-2xx answer is kept in Resposta::corpo as usual.
  std::function<bool(const char* dados, std::size_t n)> receber;
  // Fails the transfer when no byte of the answer arrives for this long (0: only the total
  // deadline counts). Meant for big downloads, whose total deadline must be generous.
  long prazo_silencio_ms = 0;
};

struct Resposta {
  long status = 0;        // any status the server gave, 2xx or not
  std::string corpo;      // at most max_resposta bytes
  std::string url_final;  // after redirects, when followed
  Cabecalhos cabecalhos;  // names in lower case
};

enum class FalhaHttp {
  Endereco,          // not https, no host, malformed
  Conexao,           // name resolution, refused, reset, cut mid-body
  Tls,               // untrusted certificate, wrong host name, handshake
  Prazo,             // connect or total deadline passed
  Tamanho,           // the answer is larger than max_resposta
  Redirecionamento,  // a 3xx where none is followed, or to a scheme other than https
  Cancelado,         // `cancelar` was raised
  Outra
};

// The cause in the operator's words, in Portuguese ("o certificado do servidor não é confiável").
class ErroHttp : public std::runtime_error {
 public:
  ErroHttp(FalhaHttp tipo, const std::string& mensagem);
  FalhaHttp tipo() const { return tipo_; }

 private:
  FalhaHttp tipo_;
};

// The seam the services talk to; tests may put a fake behind it (and test the real one against
// the fake cloud peer).
class TransporteHttp {
 public:
  virtual ~TransporteHttp() = default;
  // Throws ErroHttp; a non-2xx status is an answer, not an error (except 3xx, see Pedido).
  virtual Resposta enviar(const Pedido& pedido) = 0;
};

// libcurl with OpenSSL.
class TransporteCurl final : public TransporteHttp {
 public:
  Resposta enviar(const Pedido& pedido) override;
};

// One shared, thread-safe instance.
TransporteHttp& transporte_padrao();

}  // namespace korva::http
