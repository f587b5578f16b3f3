/*
 * Sends one HTTPS request at a time per thread through libcurl and reports what goes wrong as an
 * ErroHttp with a category and a sentence in Portuguese. enviar checks the request, configures the
 * thread's easy handle and drives it through the multi interface until it ends, fails or is
 * cancelled. The callbacks share a Transferencia with enviar: they fill the Resposta and mark why
 * they stopped, and falhar reads those marks beside libcurl's code to choose the error. Handles
 * belong to one thread; the CA bundle is shared between threads under a mutex.
 */
#include "cloud/cliente_http.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "platform/plataforma.h"

namespace korva::http {

ErroHttp::ErroHttp(FalhaHttp tipo, const std::string& mensagem)
    : std::runtime_error(mensagem), tipo_(tipo) {}

namespace {

// Headers are small; a peer that sends megabytes of them is refused like an oversized body.
constexpr std::size_t MAX_CABECALHOS = 256u * 1024u;
// How often the transfer loop looks at `cancelar` while the peer is silent.
constexpr int INTERVALO_CANCELAR_MS = 50;

// libcurl's global set-up runs once per process, before enviar creates the first easy or multi
// handle; threads that arrive meanwhile wait for it to finish.
void iniciar_curl() {
  static std::once_flag uma_vez;
  std::call_once(uma_vez, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string minusculas(std::string s) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char above 0x7F can be.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string aparar(const std::string& s) {
  const auto ini = s.find_first_not_of(" \t\r\n");
  // Blank text has no first character to keep, and substr would throw if given npos as its start.
  if (ini == std::string::npos) return {};
  const auto fim = s.find_last_not_of(" \t\r\n");
  return s.substr(ini, fim - ini + 1);
}

// "30 s", "1,5 s": milliseconds as the operator reads seconds.
std::string segundos(long ms) {
  std::string s = std::to_string(ms / 1000);
  long resto = ms % 1000;
  if (resto > 0) {
    // Adding 1000 keeps the leading zeros of the fraction: 50 ms gives "1050", cut to "050" and
    // then to "05", so the text is "0,05 s".
    std::string frac = std::to_string(1000 + resto).substr(1);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    s += "," + frac;
  }
  return s + " s";
}

// Only exact multiples take the larger unit, so a limit is never shown rounded: 2097152 gives "2
// MiB", 1536 gives "1536 bytes".
std::string tamanho_legivel(std::size_t bytes) {
  constexpr std::size_t MIB = 1024u * 1024u;
  if (bytes >= MIB && bytes % MIB == 0) return std::to_string(bytes / MIB) + " MiB";
  if (bytes >= 1024u && bytes % 1024u == 0) return std::to_string(bytes / 1024u) + " KiB";
  return std::to_string(bytes) + " bytes";
}

struct Url {
  std::string esquema, host;
};

// The scheme and host as libcurl itself reads them, so the check and the request cannot disagree.
std::optional<Url> ler_url(const std::string& texto) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  // CURLU_NON_SUPPORT_SCHEME lets an address with a scheme unknown to libcurl be parsed, so
  // checar_url can answer that HTTPS is required instead of calling the address invalid.
  if (!u ||
      curl_url_set(u.get(), CURLUPART_URL, texto.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  Url r;
  // curl_url_get hands over a string the caller must release with curl_free, so each part is
  // copied first. A part that is absent leaves its field empty, and checar_url judges that.
  char* parte = nullptr;
  if (curl_url_get(u.get(), CURLUPART_SCHEME, &parte, 0) == CURLUE_OK && parte) {
    r.esquema = minusculas(parte);
    curl_free(parte);
  }
  parte = nullptr;
  if (curl_url_get(u.get(), CURLUPART_HOST, &parte, 0) == CURLUE_OK && parte) {
    r.host = parte;
    curl_free(parte);
  }
  return r;
}

// Throws Endereco unless the address parses, uses https and names a host. An address without a
// scheme fails to parse, since no default scheme is asked for.
void checar_url(const std::string& texto) {
  // libcurl reads "https:///x" as the host "x"; an address with no host is refused here.
  const auto separador = texto.find("://");
  if (separador != std::string::npos && texto.compare(separador + 3, 1, "/") == 0)
    throw ErroHttp(FalhaHttp::Endereco, "o endereço do servidor não indica o servidor");
  const auto url = ler_url(texto);
  if (!url) throw ErroHttp(FalhaHttp::Endereco, "o endereço do servidor não é válido");
  if (url->esquema != "https")
    throw ErroHttp(FalhaHttp::Endereco, "o endereço do servidor precisa usar HTTPS");
  if (url->host.empty())
    throw ErroHttp(FalhaHttp::Endereco, "o endereço do servidor não indica o servidor");
}

// `saida` changes only on success. An empty file counts as read and gives empty text.
bool ler_arquivo(const std::string& caminho, std::string& saida) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  if (f.bad()) return false;
  saida = ss.str();
  return true;
}

// The extra CAs of KDX_KORVA_CA_FILE join the system's bundle: a blob given to libcurl replaces
// its default CA file, so the system bundle is read and put in front of them. Rebuilt only when
// the file changes.
class BundleCa {
 public:
  // Empty when no extra file is named (libcurl's defaults are used as they are).
  std::shared_ptr<const std::string> obter(CURL* h) {
    const char* var = std::getenv(VARIAVEL_CA);
    if (!var || !*var) return nullptr;
    const std::string caminho = var;
    // The error_code overloads keep a missing file from throwing filesystem_error; after a first
    // failure the size is not asked, and either failure becomes a Tls error.
    std::error_code ec;
    const auto quando = std::filesystem::last_write_time(caminho, ec);
    const auto tamanho = ec ? 0 : std::filesystem::file_size(caminho, ec);
    if (ec)
      throw ErroHttp(FalhaHttp::Tls,
                     "o arquivo de certificados confiáveis indicado em KDX_KORVA_CA_FILE não pôde "
                     "ser lido");
    // The lock covers both the comparison and the rebuild, so threads that arrive together build
    // the blob once and share it.
    std::lock_guard trava(mutex_);
    if (blob_ && caminho == caminho_ && quando == quando_ && tamanho == tamanho_) return blob_;
    std::string extra;
    if (!ler_arquivo(caminho, extra) ||
        extra.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
      throw ErroHttp(FalhaHttp::Tls,
                     "o arquivo de certificados confiáveis indicado em KDX_KORVA_CA_FILE não pôde "
                     "ser lido");
    // enviar has just reset the handle, so the path is libcurl's own default and not something
    // left by an earlier request. Without such a path, or if it cannot be read, the blob holds the
    // extra CAs alone.
    std::string sistema;
    char* padrao = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CAINFO, &padrao) == CURLE_OK && padrao)
      ler_arquivo(padrao, sistema);
    auto blob = std::make_shared<std::string>(std::move(sistema));
    // A PEM header must start its own line; a system bundle without a final line break would
    // otherwise run into the first extra certificate.
    if (!blob->empty() && blob->back() != '\n') blob->push_back('\n');
    blob->append(extra);
    // A thread still configuring a request with the earlier blob keeps it alive through its own
    // shared_ptr.
    blob_ = std::move(blob);
    caminho_ = caminho;
    // Time and size were taken before the content was read, so a file altered in between no longer
    // matches on the next call and is read again.
    quando_ = quando;
    tamanho_ = tamanho;
    return blob_;
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<const std::string> blob_;
  std::string caminho_;
  std::filesystem::file_time_type quando_{};
  std::uintmax_t tamanho_ = 0;
};

BundleCa& bundle_ca() {
  static BundleCa b;
  return b;
}

// One easy handle and one multi handle per thread, reused: connections and TLS sessions stay open
// between the requests of a worker, and no handle is ever shared between threads.
struct Alca {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  char erro[CURL_ERROR_SIZE] = {};
  // Either call can return null; enviar checks both before using them.
  Alca() {
    multi = curl_multi_init();
    easy = curl_easy_init();
  }
  // Runs when the thread ends. Remover has already taken the easy handle out of the multi handle
  // by then, and closing the multi handle closes the connections it kept.
  ~Alca() {
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
  }
  Alca(const Alca&) = delete;
  Alca& operator=(const Alca&) = delete;
};

// State of one request, living in enviar's frame and reached by the callbacks through their
// context pointer. The three flags are needed because libcurl reports the same CURLE_WRITE_ERROR
// whichever reason made a callback stop.
struct Transferencia {
  const Pedido* pedido = nullptr;
  CURL* easy = nullptr;
  Resposta* resposta = nullptr;
  std::size_t bytes_cabecalhos = 0;
  bool excedeu_corpo = false;
  bool excedeu_cabecalhos = false;
  bool destino_recusou = false;
  std::size_t recebidos = 0;  // body bytes, kept or streamed
  std::string erro;           // libcurl's own text: read to tell causes apart, never shown
};

std::size_t ao_receber(char* dados, std::size_t tam, std::size_t n, void* ctx) {
  auto* t = static_cast<Transferencia*>(ctx);
  const std::size_t total = tam * n;
  // Checked before anything is stored, so a piece that would cross the limit is dropped whole:
  // with a limit of 100 and 90 received, a piece of 20 stops the transfer. Streamed bytes count as
  // well.
  if (t->recebidos + total > t->pedido->max_resposta) {
    t->excedeu_corpo = true;
    return 0;  // aborts with CURLE_WRITE_ERROR
  }
  t->recebidos += total;
  if (t->pedido->receber) {
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    // Only a 2xx body goes to `receber`. The text of an error response is kept in `corpo`, so it
    // never mixes with the data the caller is streaming.
    if (status >= 200 && status < 300) {
      if (!t->pedido->receber(dados, total)) {
        t->destino_recusou = true;
        return 0;
      }
      return total;
    }
  }
  t->resposta->corpo.append(dados, total);
  return total;
}

std::size_t ao_receber_cabecalho(char* dados, std::size_t tam, std::size_t n, void* ctx) {
  auto* t = static_cast<Transferencia*>(ctx);
  const std::size_t total = tam * n;
  // The count is not cleared when a new response starts, so the limit covers the headers of a
  // whole redirect chain together.
  t->bytes_cabecalhos += total;
  if (t->bytes_cabecalhos > MAX_CABECALHOS) {
    t->excedeu_cabecalhos = true;
    return 0;
  }
  const std::string linha(dados, total);
  if (linha.rfind("HTTP/", 0) == 0) {
    // A new response (after a 100 Continue or a followed redirect): only the last one counts.
    t->resposta->cabecalhos.clear();
    return total;
  }
  // Only the first colon splits, so a value may contain more of them. The blank line that closes
  // the headers has no colon and is skipped. Names are stored in lower case, and a repeated header
  // keeps one entry for each occurrence.
  const auto dois_pontos = linha.find(':');
  if (dois_pontos != std::string::npos && dois_pontos > 0)
    t->resposta->cabecalhos.emplace_back(minusculas(aparar(linha.substr(0, dois_pontos))),
                                         aparar(linha.substr(dois_pontos + 1)));
  return total;
}

// A non-zero return makes libcurl end with CURLE_ABORTED_BY_CALLBACK, which falhar reports as
// Cancelado. This catches a cancellation while curl_multi_perform is busy, between two looks by
// the loop in enviar.
int ao_progredir(void* ctx, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transferencia*>(ctx);
  return (t->pedido->cancelar && t->pedido->cancelar->load()) ? 1 : 0;
}

// The comparison is exact, so "get" is refused. The accepted text may go into the request line as
// it stands, through CURLOPT_CUSTOMREQUEST.
bool metodo_valido(const std::string& m) {
  return m == "GET" || m == "POST" || m == "PUT" || m == "DELETE" || m == "PATCH" || m == "HEAD";
}

// Must run before the handle is reset, because it asks the handle for times, the system error and
// the certificate result. It never returns: a case that breaks out of the switch reaches the
// generic error at the end.
[[noreturn]] void falhar(CURLcode codigo, CURL* h, const Pedido& pedido, const Transferencia& t) {
  switch (codigo) {
    case CURLE_WRITE_ERROR:
      if (t.destino_recusou)
        throw ErroHttp(FalhaHttp::Cancelado, "o recebimento foi interrompido pelo programa");
      if (t.excedeu_corpo || t.excedeu_cabecalhos)
        throw ErroHttp(FalhaHttp::Tamanho, "a resposta do servidor passou do limite de " +
                                               tamanho_legivel(pedido.max_resposta));
      break;
    case CURLE_FILESIZE_EXCEEDED:
      throw ErroHttp(FalhaHttp::Tamanho, "a resposta do servidor passou do limite de " +
                                             tamanho_legivel(pedido.max_resposta));
    case CURLE_ABORTED_BY_CALLBACK:
      throw ErroHttp(FalhaHttp::Cancelado, "o pedido foi cancelado");
    case CURLE_OPERATION_TIMEDOUT: {
      // Before the total deadline, only the silence limit ends a transfer.
      curl_off_t decorrido_us = 0;
      curl_easy_getinfo(h, CURLINFO_TOTAL_TIME_T, &decorrido_us);
      const curl_off_t decorrido_ms = decorrido_us / 1000;
      // libcurl uses one code for all its time limits, so the elapsed time tells them apart, with
      // a second of slack for its coarse measure of silence. With a total of 60000 and a silence
      // of 10000, a stop at 9500 ms counts as silence (10500 >= 10000); one at 5000 ms does not.
      if (pedido.prazo_silencio_ms > 0 && decorrido_ms < pedido.prazo_total_ms &&
          decorrido_ms + 1000 >= pedido.prazo_silencio_ms)
        throw ErroHttp(FalhaHttp::Prazo, "o servidor ficou " + segundos(pedido.prazo_silencio_ms) +
                                             " sem enviar dados");
      // The handshake time stays at zero until TLS is set up, so zero is read here as a server
      // that did not answer, and the shorter of the two limits is the one named.
      curl_off_t conectado = 0;
      curl_easy_getinfo(h, CURLINFO_APPCONNECT_TIME_T, &conectado);
      if (conectado == 0)
        throw ErroHttp(FalhaHttp::Prazo,
                       "o servidor não atendeu em " +
                           segundos(std::min(pedido.prazo_conexao_ms, pedido.prazo_total_ms)));
      throw ErroHttp(FalhaHttp::Prazo, "tempo esgotado após " + segundos(pedido.prazo_total_ms));
    }
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      throw ErroHttp(FalhaHttp::Conexao, "nome do servidor não encontrado");
    case CURLE_COULDNT_CONNECT: {
      long erro_so = 0;
      // The result code alone does not say why the connection failed. The Winsock number is
      // compared too, because ECONNREFUSED has another value in the Windows C headers.
      curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &erro_so);
      if (erro_so == ECONNREFUSED || erro_so == 10061 /* WSAECONNREFUSED */)
        throw ErroHttp(FalhaHttp::Conexao, "conexão recusada pelo servidor");
      throw ErroHttp(FalhaHttp::Conexao, "não foi possível conectar ao servidor");
    }
    case CURLE_GOT_NOTHING:
      throw ErroHttp(FalhaHttp::Conexao, "o servidor fechou a conexão sem responder");
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
      throw ErroHttp(FalhaHttp::Conexao, "a conexão caiu antes do fim da resposta");
    case CURLE_PEER_FAILED_VERIFICATION: {
      // libcurl checks the name itself after OpenSSL accepted the chain; its own text is the
      // only sign of it (the verify result is then not a name error).
      long verificacao = X509_V_OK;
      curl_easy_getinfo(h, CURLINFO_SSL_VERIFYRESULT, &verificacao);
      const bool nome = t.erro.find("subject name") != std::string::npos ||
                        t.erro.find("does not match") != std::string::npos;
      if (nome || verificacao == X509_V_ERR_HOSTNAME_MISMATCH ||
          verificacao == X509_V_ERR_IP_ADDRESS_MISMATCH)
        throw ErroHttp(FalhaHttp::Tls, "o certificado não corresponde ao endereço do servidor");
      if (verificacao == X509_V_ERR_CERT_HAS_EXPIRED)
        throw ErroHttp(FalhaHttp::Tls, "o certificado do servidor expirou");
      throw ErroHttp(FalhaHttp::Tls, "o certificado do servidor não é confiável");
    }
    case CURLE_SSL_CACERT_BADFILE:
      throw ErroHttp(FalhaHttp::Tls, "os certificados confiáveis não puderam ser carregados");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      throw ErroHttp(FalhaHttp::Tls, "a conexão segura com o servidor não pôde ser estabelecida");
    case CURLE_UNSUPPORTED_PROTOCOL: {
      // checar_url has already refused other schemes in the first address, so a redirect is the
      // likely source of this code; a redirect count or a 3xx status confirms it.
      long redirecionamentos = 0;
      curl_easy_getinfo(h, CURLINFO_REDIRECT_COUNT, &redirecionamentos);
      long status = 0;
      curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
      if (redirecionamentos > 0 || (status >= 300 && status < 400))
        throw ErroHttp(FalhaHttp::Redirecionamento,
                       "o servidor redirecionou para um endereço que não usa HTTPS");
      throw ErroHttp(FalhaHttp::Endereco, "o endereço do servidor precisa usar HTTPS");
    }
    case CURLE_TOO_MANY_REDIRECTS:
      throw ErroHttp(FalhaHttp::Redirecionamento, "o servidor redirecionou vezes demais");
    case CURLE_URL_MALFORMAT:
      throw ErroHttp(FalhaHttp::Endereco, "o endereço do servidor não é válido");
    default:
      break;
  }
  // libcurl's own text may carry the address (and its query): only the code is given.
  throw ErroHttp(FalhaHttp::Outra,
                 "falha de comunicação com o servidor (libcurl " + std::to_string(codigo) + ")");
}

// Wraps each option set in enviar, so the request does not go out with one missing, such as the
// restriction to https or a time limit.
void definir(CURLcode c) {
  if (c != CURLE_OK)
    throw ErroHttp(FalhaHttp::Outra, "o cliente HTTPS não aceitou a configuração (libcurl " +
                                         std::to_string(c) + ")");
}

}  // namespace

// Whatever can be refused without the network is refused first. A 404 or a 500 is returned like
// any other response, for the caller to judge by `status`; 3xx answers, broken transfers, exceeded
// limits and cancellation throw.
Resposta TransporteCurl::enviar(const Pedido& pedido) {
  checar_url(pedido.url);
  if (!metodo_valido(pedido.metodo))
    throw ErroHttp(FalhaHttp::Outra, "método HTTP não suportado: " + pedido.metodo);
  if (pedido.cancelar && pedido.cancelar->load())
    throw ErroHttp(FalhaHttp::Cancelado, "o pedido foi cancelado");
  iniciar_curl();
  // `receber` runs inside this call and on this thread, so it must not send another request: that
  // would reset the handle in use.
  thread_local Alca alca;
  if (!alca.easy || !alca.multi)
    throw ErroHttp(FalhaHttp::Outra, "o cliente HTTPS não pôde ser iniciado");
  CURL* h = alca.easy;
  // Clears the options of the previous request but keeps its open connections and TLS sessions. It
  // has to come before the CA bundle is fetched, which asks this handle for the default path.
  curl_easy_reset(h);

  Resposta resposta;
  Transferencia t;
  t.pedido = &pedido;
  t.resposta = &resposta;
  t.easy = h;
  const auto blob = bundle_ca().obter(h);

  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> lista(nullptr, curl_slist_free_all);
  auto acrescentar = [&](const std::string& linha) {
    // On failure the old list is untouched and still owned by `lista`. On success the result is
    // the head of the same list, so ownership is released before the reset, which would otherwise
    // free the list just extended.
    curl_slist* nova = curl_slist_append(lista.get(), linha.c_str());
    if (!nova) throw ErroHttp(FalhaHttp::Outra, "memória insuficiente para o pedido");
    lista.release();
    lista.reset(nova);
  };
  for (const auto& [nome, valor] : pedido.cabecalhos) {
    // A line break would start another header inside the request, and a colon would move the end
    // of the name. The error gives the name but not the value.
    if (nome.find_first_of(":\r\n") != std::string::npos ||
        valor.find_first_of("\r\n") != std::string::npos)
      throw ErroHttp(FalhaHttp::Outra, "cabeçalho HTTP inválido: " + nome);
    // "Nome;" is libcurl's way of sending a header with an empty value.
    acrescentar(valor.empty() ? nome + ";" : nome + ": " + valor);
  }
  acrescentar("Expect:");  // no 100-continue round trip for large bodies

  definir(curl_easy_setopt(h, CURLOPT_URL, pedido.url.c_str()));
  // Both the first address and redirects are held to https; a redirect to http then fails with
  // CURLE_UNSUPPORTED_PROTOCOL.
  definir(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https"));
  definir(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
  definir(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
  definir(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
  long opcoes_ssl = 0;
  if (plataforma::usar_certificados_do_sistema()) opcoes_ssl |= CURLSSLOPT_NATIVE_CA;
  if (opcoes_ssl) definir(curl_easy_setopt(h, CURLOPT_SSL_OPTIONS, opcoes_ssl));
  curl_blob ca{};
  if (blob) {
    // The cast only satisfies the C struct. With CURL_BLOB_COPY libcurl takes its own copy, so it
    // does not depend on the shared text afterwards.
    ca.data = const_cast<char*>(blob->data());
    ca.len = blob->size();
    ca.flags = CURL_BLOB_COPY;
    definir(curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &ca));
  }
  // Keeps libcurl from using signals for its timeouts, which does not suit a program with several
  // threads.
  definir(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
  // Zero or a negative limit means the default here; passed on as it is, a total of 0 would mean
  // no limit to libcurl.
  const long conexao_ms = pedido.prazo_conexao_ms > 0 ? pedido.prazo_conexao_ms : PRAZO_CONEXAO_MS;
  const long total_ms = pedido.prazo_total_ms > 0 ? pedido.prazo_total_ms : PRAZO_TOTAL_MS;
  definir(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, conexao_ms));
  definir(curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, total_ms));
  if (pedido.prazo_silencio_ms > 0) {
    // libcurl measures silence in whole seconds: below 1 byte/s for that long.
    definir(curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L));
    // Rounded up so the wait is not shorter than asked: 1500 ms becomes 2 s.
    definir(curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                             std::max(1L, (pedido.prazo_silencio_ms + 999) / 1000)));
  }
  // Stops a response whose announced length is already too large; ao_receber counts the bytes of
  // those that announce none.
  definir(
      curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(pedido.max_resposta)));
  if (pedido.seguir_redirecionamentos) {
    definir(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L));
    definir(
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(pedido.max_redirecionamentos)));
    // Credentials, an Authorization header included, do not go along when a redirect leads to
    // another host.
    definir(curl_easy_setopt(h, CURLOPT_UNRESTRICTED_AUTH, 0L));
  } else {
    definir(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L));
  }
  if (!pedido.user_agent.empty())
    definir(curl_easy_setopt(h, CURLOPT_USERAGENT, pedido.user_agent.c_str()));
  definir(curl_easy_setopt(h, CURLOPT_HTTPHEADER, lista.get()));

  if (pedido.metodo == "HEAD") {
    definir(curl_easy_setopt(h, CURLOPT_NOBODY, 1L));
  } else if (pedido.metodo == "POST") {
    definir(curl_easy_setopt(h, CURLOPT_POST, 1L));
  } else if (pedido.metodo != "GET" || pedido.corpo) {
    // Replaces only the method word. A GET with a body needs it as well, since setting POSTFIELDS
    // below would otherwise send it as a POST.
    definir(curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, pedido.metodo.c_str()));
  }
  // A POST without `corpo` still gets an explicit empty body; otherwise libcurl would try to read
  // one through its read callback.
  if (pedido.corpo || pedido.metodo == "POST") {
    // libcurl reads the body from the caller's string during the transfer, without a copy.
    const char* dados = pedido.corpo ? pedido.corpo->data() : "";
    const auto tamanho = static_cast<curl_off_t>(pedido.corpo ? pedido.corpo->size() : 0);
    // The explicit size lets the body contain zero bytes, which would end the text if libcurl
    // measured it.
    definir(curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, tamanho));
    definir(curl_easy_setopt(h, CURLOPT_POSTFIELDS, dados));
  }

  definir(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, ao_receber));
  definir(curl_easy_setopt(h, CURLOPT_WRITEDATA, &t));
  definir(curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, ao_receber_cabecalho));
  definir(curl_easy_setopt(h, CURLOPT_HEADERDATA, &t));
  // libcurl calls ao_progredir only while NOPROGRESS is off.
  definir(curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L));
  // The buffer outlives the request and libcurl does not write to it on every failure; old text
  // could make falhar report a wrong certificate name.
  alca.erro[0] = '\0';
  definir(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, alca.erro));
  definir(curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, ao_progredir));
  definir(curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t));

  // The multi interface lets the loop look at `cancelar` every few tens of milliseconds, even
  // while the peer is silent or the name is being resolved.
  if (curl_multi_add_handle(alca.multi, h) != CURLM_OK)
    throw ErroHttp(FalhaHttp::Outra, "o cliente HTTPS não pôde iniciar o pedido");
  // However the request ends, the handle forgets this request's headers, body and buffers (they
  // live in this frame); its connections stay with the multi handle for the next request.
  struct Remover {
    CURLM* m;
    CURL* e;
    ~Remover() {
      // This object is declared after `lista`, `resposta` and `t`, so it is destroyed before them
      // and the handle lets go of its pointers while they are still valid, on a throw too.
      curl_multi_remove_handle(m, e);
      curl_easy_reset(e);
    }
  } remover{alca.multi, h};
  CURLcode resultado = CURLE_OK;
  bool terminou = false;
  while (!terminou) {
    int ativos = 0;
    const CURLMcode mc = curl_multi_perform(alca.multi, &ativos);
    if (mc != CURLM_OK)
      throw ErroHttp(FalhaHttp::Outra,
                     "falha interna do cliente HTTPS (libcurl multi " + std::to_string(mc) + ")");
    int restantes = 0;
    // The result of the transfer comes only with the DONE message, so the loop ends on that and
    // not on the count of active transfers.
    while (CURLMsg* msg = curl_multi_info_read(alca.multi, &restantes)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) {
        resultado = msg->data.result;
        terminou = true;
      }
    }
    if (terminou) break;
    if (pedido.cancelar && pedido.cancelar->load())
      throw ErroHttp(FalhaHttp::Cancelado, "o pedido foi cancelado");
    // Returns sooner when there is network activity; the interval is just the longest wait before
    // `cancelar` is looked at again.
    curl_multi_poll(alca.multi, nullptr, 0, INTERVALO_CANCELAR_MS, nullptr);
  }
  if (resultado != CURLE_OK) {
    t.erro = alca.erro;
    falhar(resultado, h, pedido, t);
  }

  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &resposta.status);
  // The string belongs to the handle and goes away when Remover resets it, hence the copy.
  char* efetiva = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &efetiva) == CURLE_OK && efetiva)
    resposta.url_final = efetiva;
  // A redirect libcurl did not follow ends here, such as one without a Location header, and so
  // does a 304; the caller never receives a 3xx.
  if (resposta.status >= 300 && resposta.status < 400) {
    if (pedido.seguir_redirecionamentos)
      throw ErroHttp(FalhaHttp::Redirecionamento,
                     "o servidor respondeu com um redirecionamento (HTTP " +
                         std::to_string(resposta.status) + ") sem destino utilizável");
    throw ErroHttp(FalhaHttp::Redirecionamento, "o servidor pediu um redirecionamento (HTTP " +
                                                    std::to_string(resposta.status) +
                                                    ") para outro endereço, que não é seguido");
  }
  // A last check on the address that really answered, beside the protocol limits given to libcurl.
  const auto final = ler_url(resposta.url_final);
  if (!final || final->esquema != "https")
    throw ErroHttp(FalhaHttp::Redirecionamento,
                   "o servidor redirecionou para um endereço que não usa HTTPS");
  return resposta;
}

TransporteHttp& transporte_padrao() {
  // Built on first use and kept until the program ends.
  static TransporteCurl transporte;
  return transporte;
}

}  // namespace korva::http
