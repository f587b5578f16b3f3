#include "platform/plataforma.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <libsecret/secret.h>
#endif

#include "platform/base64_url.h"

namespace korva::plataforma {

std::optional<Retangulo> area_util_monitor(std::uintptr_t) { return std::nullopt; }

bool build_instalado() { return false; }

std::filesystem::path pasta_executavel() {
  std::error_code ec;
  // Where /proc has no such link, the current folder stands in; the error-code overloads keep both
  // calls from throwing.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

std::optional<std::filesystem::path> raiz_dados_maquina() { return std::nullopt; }

bool sincronizar_pasta(const std::filesystem::path& pasta) {
  const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

void ativar_consciencia_dpi() {}

void preferir_paginas_grandes(void* inicio, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  // Only whole 2 MiB blocks inside the buffer: the hint must not reach memory of others.
  constexpr std::uintptr_t BLOCO = std::uintptr_t(2) << 20;
  const auto a = reinterpret_cast<std::uintptr_t>(inicio);
  // Rounds the start up and the end down: 3 MiB starting at address 1 MiB leave 2 MiB to 4 MiB,
  // one block.
  const std::uintptr_t de = (a + BLOCO - 1) & ~(BLOCO - 1);
  const std::uintptr_t ate = (a + bytes) & ~(BLOCO - 1);
  if (ate > de) ::madvise(reinterpret_cast<void*>(de), ate - de, MADV_HUGEPAGE);
#else
  (void)inicio;
  (void)bytes;
#endif
}

void nomear_thread(const char* nome) {
#if defined(__linux__)
  // Longer names are refused whole; the start names the thread well enough.
  char curto[16];
  std::snprintf(curto, sizeof curto, "%s", nome);
  pthread_setname_np(pthread_self(), curto);
#elif defined(__APPLE__)
  pthread_setname_np(nome);
#else
  (void)nome;
#endif
}

EsperaLinha descartar_chegada(int descritor, int ms) {
  if (descritor < 0) return EsperaLinha::SemEspera;
  pollfd p{descritor, POLLIN, 0};
  const int r = ::poll(&p, 1, ms > 1 ? ms : 1);
  if (r < 0) return errno == EINTR ? EsperaLinha::Nada : EsperaLinha::SemEspera;
  if (r == 0) return EsperaLinha::Nada;
  if (!(p.revents & POLLIN)) return EsperaLinha::Fechada;
  char lixo[256];
  return ::read(descritor, lixo, sizeof lixo) > 0 ? EsperaLinha::Bytes : EsperaLinha::Fechada;
}

std::optional<MedidaProcesso> medir_processo() {
#if defined(__linux__)
  MedidaProcesso m;
  if (FILE* f = std::fopen("/proc/self/stat", "r")) {
    unsigned long long inicio_ticks = 0;
    // Field 22 is the start time in clock ticks since boot; the command name may hold blanks, so
    // skip past its closing parenthesis.
    char buf[4096];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    buf[n] = 0;
    std::fclose(f);
    if (const char* p = std::strrchr(buf, ')')) {
      int campo = 2;
      for (const char* c = p + 1; *c && campo < 22; ++c)
        if (*c == ' ') {
          ++campo;
          if (campo == 22) inicio_ticks = std::strtoull(c + 1, nullptr, 10);
        }
    }
    // The file writes a decimal point; fscanf would read it by the C library's locale.
    double uptime = 0;
    if (FILE* u = std::fopen("/proc/uptime", "r")) {
      char texto[64];
      const size_t lidos = std::fread(texto, 1, sizeof texto - 1, u);
      std::fclose(u);
      if (std::from_chars(texto, texto + lidos, uptime).ec != std::errc()) uptime = 0;
    }
    const long hz = sysconf(_SC_CLK_TCK);
    if (uptime > 0 && hz > 0) m.desde_inicio_ms = (uptime - double(inicio_ticks) / hz) * 1000.0;
  }
  long rss_kb = 0;
  if (FILE* s = std::fopen("/proc/self/status", "r")) {
    char linha[256];
    while (std::fgets(linha, sizeof linha, s))
      if (std::sscanf(linha, "VmRSS: %ld kB", &rss_kb) == 1) break;
    std::fclose(s);
  }
  m.memoria_residente_kib = double(rss_kb);
  return m;
#else
  return std::nullopt;
#endif
}

bool usar_certificados_do_sistema() { return false; }

bool instalacao_automatica_disponivel() { return false; }

std::optional<std::string> iniciar_roteiro_comandos(const std::string&) {
  return "o interpretador de comandos do Windows não existe neste sistema";
}

std::string identificador_maquina() {
  // systemd writes the first; older systems keep only D-Bus's copy.
  for (const char* caminho : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream f(caminho);
    if (!f) continue;
    std::ostringstream texto;
    texto << f.rdbuf();
    const std::string id = detalhe::aparar(texto.str());
    if (!id.empty()) return id;
  }
  return {};
}

namespace {

constexpr const char* PREFIXO_SECRET = "secret:";
constexpr const char* PREFIXO_DEV = "dev:";

bool comeca_com(const std::string& s, const char* prefixo) { return s.rfind(prefixo, 0) == 0; }

#if defined(__linux__)

// Secrets of this program, each under a random reference of its own: the stored form names the
// reference, never the secret.
const SecretSchema* esquema() {
  static const SecretSchema s = {
      "br.com.kdx.Korva.Segredo",
      SECRET_SCHEMA_NONE,
      {{"referencia", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &s;
}

// A session bus must be named: without one, glib would try to start a bus of its own (through
// X11), which on a machine without a desktop session waits or fails slowly.
bool ha_barramento_da_sessao() {
  const char* endereco = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return endereco && *endereco;
}

// A service that answers but never finishes (a keyring waiting on an unlock prompt nobody sees)
// must not hold up the caller: the call is cancelled after this long.
constexpr auto PRAZO_SERVICO = std::chrono::milliseconds(2500);

// Runs `chamada` with a cancellable that a watchdog cancels at the deadline.
template <typename F>
auto com_prazo(F chamada) {
  GCancellable* cancelavel = g_cancellable_new();
  std::mutex m;
  std::condition_variable cv;
  bool terminou = false;
  std::thread vigia([&] {
    std::unique_lock trava(m);
    if (!cv.wait_for(trava, PRAZO_SERVICO, [&] { return terminou; }))
      g_cancellable_cancel(cancelavel);
  });
  auto resultado = chamada(cancelavel);
  {
    std::lock_guard trava(m);
    terminou = true;
  }
  cv.notify_one();
  vigia.join();
  g_object_unref(cancelavel);
  return resultado;
}

std::optional<std::string> nova_referencia() {
  unsigned char bytes[16];
  std::size_t lidos = 0;
  while (lidos < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + lidos, sizeof bytes - lidos, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    lidos += std::size_t(n);
  }
  static const char hex[] = "0123456789abcdef";
  std::string ref;
  for (unsigned char b : bytes) {
    ref += hex[b >> 4];
    ref += hex[b & 15];
  }
  return ref;
}

// A reference this program wrote: 32 lower-case hex digits.
bool referencia_valida(const std::string& ref) {
  if (ref.size() != 32) return false;
  for (char c : ref)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

#endif

}  // namespace

std::optional<std::string> proteger_segredo(const std::string& segredo,
                                            const std::string& descricao) {
#if defined(__linux__)
  if (!ha_barramento_da_sessao()) return std::nullopt;
  const auto ref = nova_referencia();
  if (!ref) return std::nullopt;
  const bool guardou = com_prazo([&](GCancellable* cancelavel) {
    GError* erro = nullptr;
    const gboolean ok = secret_password_store_sync(esquema(), SECRET_COLLECTION_DEFAULT,
                                                   descricao.c_str(), segredo.c_str(), cancelavel,
                                                   &erro, "referencia", ref->c_str(), nullptr);
    // The error's text tells only what the service refused; it is not shown and holds no secret.
    if (erro) g_error_free(erro);
    return ok == TRUE;
  });
  if (!guardou) return std::nullopt;
  return std::string(PREFIXO_SECRET) + *ref;
#else
  (void)segredo;
  (void)descricao;
  return std::nullopt;
#endif
}

std::optional<std::string> ler_segredo(const std::string& forma_lida) {
  const std::string forma = detalhe::aparar(forma_lida);
  if (comeca_com(forma, PREFIXO_DEV)) {
    auto texto = detalhe::decodificar_base64_url(forma.substr(std::strlen(PREFIXO_DEV)));
    if (!texto || texto->empty() || !detalhe::utf8_valido(*texto)) return std::nullopt;
    return texto;
  }
#if defined(__linux__)
  if (comeca_com(forma, PREFIXO_SECRET)) {
    const std::string ref = forma.substr(std::strlen(PREFIXO_SECRET));
    if (!referencia_valida(ref) || !ha_barramento_da_sessao()) return std::nullopt;
    return com_prazo([&](GCancellable* cancelavel) -> std::optional<std::string> {
      GError* erro = nullptr;
      gchar* segredo = secret_password_lookup_sync(esquema(), cancelavel, &erro, "referencia",
                                                   ref.c_str(), nullptr);
      if (erro) g_error_free(erro);
      if (!segredo) return std::nullopt;
      std::string copia(segredo);
      secret_password_free(segredo);  // wipes the service's copy
      return copia;
    });
  }
#endif
  return std::nullopt;
}

void apagar_segredo(const std::string& forma_lida) {
#if defined(__linux__)
  const std::string forma = detalhe::aparar(forma_lida);
  if (!comeca_com(forma, PREFIXO_SECRET)) return;
  const std::string ref = forma.substr(std::strlen(PREFIXO_SECRET));
  if (!referencia_valida(ref) || !ha_barramento_da_sessao()) return;
  com_prazo([&](GCancellable* cancelavel) {
    GError* erro = nullptr;
    const gboolean ok = secret_password_clear_sync(esquema(), cancelavel, &erro, "referencia",
                                                   ref.c_str(), nullptr);
    if (erro) g_error_free(erro);
    return ok;
  });
#else
  (void)forma_lida;
#endif
}

}  // namespace korva::plataforma
