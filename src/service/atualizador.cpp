/*
 * Finds, downloads and prepares updates of the program, in stages that follow one another.
 * consultar_atualizacao fetches a manifest over HTTPS, verifies its Ed25519 signature before
 * reading its fields and returns it only for a newer version. baixar_instalador takes that
 * manifest and leaves an installer whose size and SHA-256 match it. agendar_instalacao then zips
 * the data folder, writes a command script and starts it; the script waits for the running process
 * to end before it installs. The stages keep no state in memory and meet only in folders under the
 * data folder's parent.
 */
#include "service/atualizador.h"

#include <openssl/evp.h>
#include <sqlite3.h>
#include <zip.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "base/caminhos.h"
#include "cloud/cliente_http.h"
#include "platform/plataforma.h"
#include "service/chave_atualizacao.h"

namespace korva::atualizador {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr int MAX_NOTAS = 8;
// Pages copied per backup step: 16 MiB at 4 KiB pages, so memory stays bounded on any size.
constexpr int PAGINAS_POR_PASSO = 4096;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Being noreturn, it lets callers use a value right after the check that rejects it, such as `*m`
// after `if (!m) falhar(...)`, with no return in between.
[[noreturn]] void falhar(const QString& mensagem) { throw AtualizacaoErro(mensagem); }

// The defaulted comparison goes through the members in declaration order, so `maior` must stay
// first and `correcao` last.
struct Versao {
  long long maior = 0, menor = 0, correcao = 0;
  auto operator<=>(const Versao&) const = default;
};

// Accepts exactly three groups of digits: "1.2.3" passes, while "1.2", "1.2.3-beta" and "1..3"
// throw. Several callers drop the result and use the call only as a check, because a version that
// passes holds nothing but digits and dots and can go into a file name.
Versao ler_versao(const QString& texto) {
  const QStringList partes = texto.split(QLatin1Char('.'));
  bool valida = partes.size() == 3;
  Versao v;
  long long* campos[3] = {&v.maior, &v.menor, &v.correcao};
  for (int i = 0; valida && i < 3; ++i) {
    const QString& p = partes[i];
    // Nine digits at most keep toLongLong far from overflow. The explicit range takes ASCII digits
    // only, where QChar::isDigit would also take the digits of other scripts.
    valida = !p.isEmpty() && p.size() <= 9 &&
             std::all_of(p.begin(), p.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (valida) *campos[i] = p.toLongLong();
  }
  if (!valida)
    falhar(
        QStringLiteral("Versão inválida: %1").arg(texto.isEmpty() ? QStringLiteral("-") : texto));
  return v;
}

// The English key wins when both are present and non-empty.
const ordered_json* campo(const ordered_json& m, const char* ingles, const char* portugues) {
  // Null and "" count as empty. A string of spaces does not, since trimming happens later in
  // texto_de.
  auto vazio = [](const ordered_json& v) {
    return v.is_null() || (v.is_string() && v.get<std::string>().empty());
  };
  const auto a = m.find(ingles);
  if (a != m.end() && !vazio(*a)) return &*a;
  if (portugues) {
    const auto b = m.find(portugues);
    if (b != m.end() && !vazio(*b)) return &*b;
  }
  // The English key is present but empty and the Portuguese one offered nothing better, so the
  // caller gets the empty value. With no English key, an empty Portuguese value ends as nullptr.
  if (a != m.end()) return &*a;
  return nullptr;
}

// Scalars become text, so 5 gives "5" and true gives "true". A missing key, null, an object or an
// array all give an empty string, which callers treat as absent.
QString texto_de(const ordered_json* v) {
  if (!v || v->is_null()) return {};
  if (v->is_string()) return q(v->get<std::string>()).trimmed();
  if (v->is_boolean() || v->is_number()) return q(v->dump());
  return {};
}

// Numbers and strings follow different rules: the number 2 is true, but the string "2" is false
// because only the listed words count. " Sim " is true after trimming and lowering. Anything
// unknown is false.
bool sim_nao(const ordered_json* v) {
  if (!v || v->is_null()) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0.0;
  if (v->is_string()) {
    const QString t = q(v->get<std::string>()).trimmed().toLower();
    return t == u"1" || t == u"true" || t == u"sim" || t == u"yes" || t == u"s" || t == u"y";
  }
  return false;
}

// StrictMode makes QUrl reject malformed text instead of repairing it. The host test is separate
// because a URL can be valid and still have no host.
bool url_https_com_host(const QString& texto) {
  const QUrl url(texto, QUrl::StrictMode);
  return url.isValid() && url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 &&
         !url.host().isEmpty();
}

bool verificar_ed25519(std::string_view chave, const std::string& mensagem,
                       const QByteArray& assinatura) {
  // An Ed25519 public key is 32 raw bytes and a signature 64. OpenSSL is told to read 32 bytes
  // from `chave`, so the size must be settled before that call.
  if (chave.size() != 32 || assinatura.size() != 64) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> k(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                  reinterpret_cast<const unsigned char*>(chave.data()), 32),
      EVP_PKEY_free);
  if (!k) return false;
  // Declared after the key, the context is freed before it.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // The digest argument stays null because Ed25519 does its own hashing; OpenSSL refuses a digest
  // named here.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, k.get()) != 1)
    return false;
  // Ed25519 has no incremental form in this interface, so the whole message goes in one call. Only
  // 1 means a match: 0 is a mismatch and other values are errors, so testing for nonzero would
  // accept an error.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(assinatura.data()),
                          static_cast<std::size_t>(assinatura.size()),
                          reinterpret_cast<const unsigned char*>(mensagem.data()),
                          mensagem.size()) == 1;
}

// Any valid JSON passes, including a bare number or an array, so callers must still test is_object
// before looking up keys.
std::optional<ordered_json> ler_json(std::string_view corpo) {
  try {
    return ordered_json::parse(corpo.begin(), corpo.end());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Gives the exact bytes that the signature covers: keys sorted at every level, no spaces,
// non-ASCII text left as UTF-8, and the signature itself left out. For example {"b":1, "a":2}
// becomes {"a":2,"b":1}. Changing the dump options or the key order would make existing signatures
// fail.
std::string canonico(const ordered_json& objeto) {
  json ordenado = json::parse(objeto.dump());  // std::map keeps keys sorted
  // A signature cannot cover itself, so its key goes before the dump. Only the top level is
  // touched; the same key inside a nested object stays part of the signed bytes.
  ordenado.erase(CHAVE_ASSINATURA);
  return ordenado.dump(-1, ' ', false, json::error_handler_t::strict);
}

const QString MENSAGEM_ASSINATURA =
    QStringLiteral("A assinatura do manifesto de atualização é inválida.");

// Reads in blocks, so a large installer is not held in memory. Returns an empty string when the
// file cannot be opened or read, which does not equal a 64-digit hash, so callers need no separate
// error path.
QString sha256_arquivo(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash h(QCryptographicHash::Sha256);
  QByteArray bloco;
  while (!(bloco = f.read(static_cast<qint64>(BLOCO_DOWNLOAD))).isEmpty()) h.addData(bloco);
  // An empty read ends the loop both at the end of the file and on a failure; this check tells
  // them apart.
  if (f.error() != QFile::NoError) return {};
  return QString::fromLatin1(h.result().toHex());
}

// filePath returns `nome` unchanged when it is an absolute path.
QString junto(const QString& pasta, const QString& nome) { return QDir(pasta).filePath(nome); }

// Adds up the regular files for the free space estimate. Unlike arquivos_da_pasta it does not
// throw: a folder that cannot be opened counts as zero and a walk that breaks off gives the total
// so far.
std::uintmax_t tamanho_pasta(const std::filesystem::path& pasta) {
  std::uintmax_t total = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(
           pasta, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Errors about one entry go to `e2`, because the loop ends as soon as `ec` is set. A file that
    // vanishes during the walk is just not counted.
    std::error_code e2;
    if (it->is_regular_file(e2) && !it->is_symlink(e2)) {
      const auto t = it->file_size(e2);
      if (!e2) total += t;
    }
  }
  return total;
}

bool extensao_banco(const QString& nome) {
  const QString s = QFileInfo(nome).suffix().toLower();
  return s == u"db" || s == u"sqlite" || s == u"sqlite3";
}

// A database's journal or write-ahead files: its consistent copy already holds what they hold.
bool arquivo_lateral_banco(const QString& nome) {
  // The part before the ending must itself name a database: "dados.db-wal" leaves "dados.db" and
  // matches, while "notas-wal" leaves "notas" and stays an ordinary file.
  for (const char* fim : {"-journal", "-wal", "-shm"}) {
    const QString f = QString::fromLatin1(fim);
    if (nome.endsWith(f, Qt::CaseInsensitive) && extensao_banco(nome.chopped(f.size())))
      return true;
  }
  return false;
}

// Rounds up, so 1 byte shows as 1 MiB and 1048577 bytes as 2 MiB. Need and free space are both
// rounded this way, so close values can look equal in the message.
QString mib(std::uintmax_t bytes) {
  return QString::number((bytes + 1024u * 1024u - 1) / (1024u * 1024u)) + QStringLiteral(" MiB");
}

}  // namespace

// In steps under one read transaction: no writer can make the backup start over (or mix two
// moments), and memory stays bounded whatever the size.
void copiar_banco_consistente(const QString& origem, const QString& destino) {
  sqlite3* src = nullptr;
  sqlite3* dst = nullptr;
  // Holds references to the two pointers, so it closes whatever they point to when the function
  // ends. SQLite can hand back a handle even when opening fails, and that one must be closed too;
  // closing null does nothing.
  struct Fechar {
    sqlite3*& a;
    sqlite3*& b;
    ~Fechar() {
      sqlite3_close_v2(a);
      sqlite3_close_v2(b);
    }
  } fechar{src, dst};
  const QByteArray o = QFile::encodeName(origem);
  const QByteArray d = QFile::encodeName(destino);
  if (sqlite3_open_v2(o.constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    throw std::runtime_error(src ? sqlite3_errmsg(src) : "sem memória");
  // Lets calls on the source wait up to 10 seconds for a lock instead of failing at once.
  sqlite3_busy_timeout(src, 10000);
  if (sqlite3_open_v2(d.constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK)
    throw std::runtime_error(dst ? sqlite3_errmsg(dst) : "sem memória");
  // A negative cache_size is in KiB, so the destination keeps about 2 MiB of pages. The result is
  // ignored because the copy also works with the default cache.
  sqlite3_exec(dst, "PRAGMA cache_size=-2048", nullptr, nullptr, nullptr);
  // The read transaction holds one snapshot of the source for the whole copy, so no writer can
  // make the backup start over (or mix two moments).
  char* erro = nullptr;
  // BEGIN alone is deferred and takes no snapshot; the SELECT makes the first read, and that opens
  // the read transaction.
  if (sqlite3_exec(src, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, &erro) !=
      SQLITE_OK) {
    const std::string texto = erro ? erro : sqlite3_errmsg(src);
    sqlite3_free(erro);
    throw std::runtime_error(texto);
  }
  sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
  // sqlite3_backup_init reports its errors on the destination connection, not on the source.
  if (!b) throw std::runtime_error(sqlite3_errmsg(dst));
  int rc = SQLITE_OK;
  // The deadline counts from the start of the copy and only stops the waiting on locks. Steps that
  // return SQLITE_OK go on past it, so a large database may take longer than 10 seconds.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    rc = sqlite3_backup_step(b, PAGINAS_POR_PASSO);
    if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    else if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
      break;
  } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
  // Must run on failure too: it frees the backup object and leaves any copy error on `dst`, where
  // the last check reads it. The outcome is judged only after this and the COMMIT, so both
  // connections are finished with before anything throws.
  sqlite3_backup_finish(b);
  sqlite3_exec(src, "COMMIT", nullptr, nullptr, nullptr);
  // Only SQLITE_DONE means that every page was copied. A lock that outlasted the deadline arrives
  // here as SQLITE_BUSY or SQLITE_LOCKED.
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errstr(rc));
  if (sqlite3_errcode(dst) != SQLITE_OK && sqlite3_errcode(dst) != SQLITE_DONE)
    throw std::runtime_error(sqlite3_errmsg(dst));
}

namespace {

struct Arquivo {
  QString relativo;  // "/" separators
  QString caminho;
};

// Lists what goes into the backup. Links, .tmp and .part files and the side files of databases are
// left out. Sorting by relative path makes the order in the ZIP independent of the order in which
// the file system returns entries.
std::vector<Arquivo> arquivos_da_pasta(const QString& pasta) {
  std::vector<Arquivo> lista;
  const std::filesystem::path raiz = QFile::encodeName(pasta).toStdString();
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(raiz, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code e2;
    if (it->is_symlink(e2) || !it->is_regular_file(e2)) continue;
    const QString caminho = QFile::decodeName(QByteArray::fromStdString(it->path().string()));
    const QString nome = QFileInfo(caminho).fileName();
    const QString ext = QFileInfo(nome).suffix().toLower();
    if (ext == u"tmp" || ext == u"part" || arquivo_lateral_banco(nome)) continue;
    lista.push_back({QDir(pasta).relativeFilePath(caminho), caminho});
  }
  // A walk that broke off would give a backup with files missing, so it fails the whole operation.
  if (ec) throw std::runtime_error("a pasta de dados não pôde ser lida");
  std::sort(lista.begin(), lista.end(),
            [](const Arquivo& a, const Arquivo& b) { return a.relativo < b.relativo; });
  return lista;
}

std::string erro_zip(zip_t* z) { return z ? zip_strerror(z) : "o arquivo ZIP não pôde ser criado"; }

// QDir::Time puts the newest first, so the files from index MAX_BACKUPS on are the oldest. An
// unfinished ".zip.tmp" does not match the pattern and does not take up a place.
void limitar_backups(const QString& pasta) {
  QDir dir(pasta);
  const QFileInfoList lista =
      dir.entryInfoList({QStringLiteral("pre_update_*.zip")}, QDir::Files, QDir::Time);
  for (qsizetype i = MAX_BACKUPS; i < lista.size(); ++i) QFile::remove(lista[i].filePath());
}

// An accented folder name is enough to refuse a path. Characters such as "&" and "^" pass because
// the script keeps the paths between quotes, where cmd.exe takes them literally.
bool caminho_seguro_para_cmd(const QString& caminho) {
  if (caminho.isEmpty()) return false;
  for (const QChar c : caminho) {
    const char16_t u = c.unicode();
    // cmd.exe reads the script in the console's code page: only printable ASCII is read the same
    // everywhere; "%" would be expanded, a quote would end the value, line breaks end the line.
    if (u < 0x20 || u > 0x7e || u == u'%' || u == u'"') return false;
  }
  return true;
}

// The script needs absolute paths because it does not set a working folder.
QString nativo(const QString& caminho) {
  return QDir::toNativeSeparators(QFileInfo(caminho).absoluteFilePath());
}

}  // namespace

// Compares as numbers: 1.10.0 is newer than 1.9.9, although it sorts lower as text. Equal versions
// give false, and a malformed one on either side throws.
bool versao_mais_nova(const QString& disponivel, const QString& instalada) {
  return ler_versao(disponivel) > ler_versao(instalada);
}

// A value of only spaces counts as unset. The HTTPS rule is applied by consultar_atualizacao, so
// it holds for the default and the override alike.
QString endpoint_atualizacoes() {
  const QString env = qEnvironmentVariable(VARIAVEL_URL).trimmed();
  return env.isEmpty() ? QString::fromLatin1(URL_PADRAO) : env;
}

// Gives the same bytes that ler_manifesto_assinado verifies, so a signature made over this result
// is one it accepts. An existing signature in the input makes no difference.
std::string bytes_canonicos_manifesto(std::string_view manifesto_json) {
  const auto m = ler_json(manifesto_json);
  if (!m) falhar(QStringLiteral("O servidor não retornou um JSON válido."));
  if (!m->is_object()) falhar(QStringLiteral("O servidor retornou um manifesto inválido."));
  return canonico(*m);
}

// Turns the raw answer into a manifest or throws; there is no partial result. The signature comes
// first, then each field is checked before the next one is read. Later stages rely on these
// checks: a plain version triple, an HTTPS address, a lowercase hash and a size within the limit.
ManifestoAtualizacao ler_manifesto_assinado(std::string_view corpo, std::string_view chave) {
  const auto lido = ler_json(corpo);
  if (!lido) falhar(QStringLiteral("O servidor não retornou um JSON válido."));
  const ordered_json& m = *lido;
  if (!m.is_object()) falhar(QStringLiteral("O servidor retornou um manifesto inválido."));
  // Nothing of an unsigned manifest is read: its fields are only trusted once the maker's key
  // vouches for them.
  const auto assinatura = m.find(CHAVE_ASSINATURA);
  if (assinatura == m.end() || !assinatura->is_string()) falhar(MENSAGEM_ASSINATURA);
  // Without the abort flag Qt skips characters outside the Base64 alphabet, and many different
  // texts would decode to the same signature.
  const auto decodificada =
      QByteArray::fromBase64Encoding(QByteArray::fromStdString(assinatura->get<std::string>()),
                                     QByteArray::AbortOnBase64DecodingErrors);
  if (!decodificada || !verificar_ed25519(chave, canonico(m), *decodificada))
    falhar(MENSAGEM_ASSINATURA);

  ManifestoAtualizacao r;
  r.produto = texto_de(campo(m, "product", "produto"));
  // A manifest that names no product is accepted; only a different name is refused.
  if (!r.produto.isEmpty() && r.produto != QLatin1String(PRODUTO))
    falhar(QStringLiteral("O manifesto recebido pertence a outro produto."));
  r.versao = texto_de(campo(m, "version", "versao"));
  // Called for its check alone. A missing version reaches it as an empty string and throws as
  // well.
  ler_versao(r.versao);
  r.instalador_url = texto_de(campo(m, "installer_url", "instalador_url"));
  if (!url_https_com_host(r.instalador_url))
    falhar(QStringLiteral("O endereço do instalador não usa HTTPS."));
  // Lowered because the computed hashes are compared as text and toHex writes lowercase digits.
  r.sha256 = texto_de(campo(m, "sha256", nullptr)).toLower();
  if (r.sha256.size() != 64 || !std::all_of(r.sha256.begin(), r.sha256.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
      }))
    falhar(QStringLiteral("O manifesto não contém um SHA-256 válido."));
  const ordered_json* tamanho = campo(m, "size_bytes", "tamanho_bytes");
  // long double takes both the signed and the unsigned range, so one comparison covers them.
  // 18446744073709551615 stays a huge positive number and fails the limit, where a cast to int64
  // would make it -1.
  std::optional<long double> valor;
  // Only whole numbers count: 1000 and "1000" are accepted, while 1000.0 and "1000.5" leave
  // `valor` empty.
  if (tamanho && tamanho->is_number_integer()) {
    valor = tamanho->is_number_unsigned() ? static_cast<long double>(tamanho->get<std::uint64_t>())
                                          : static_cast<long double>(tamanho->get<std::int64_t>());
  } else if (tamanho && tamanho->is_string()) {
    const QString t = q(tamanho->get<std::string>()).trimmed();
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (ok) valor = static_cast<long double>(n);
  }
  if (!valor) falhar(QStringLiteral("O tamanho informado no manifesto é inválido."));
  if (*valor <= 0 || *valor > static_cast<long double>(MAX_DOWNLOAD_BYTES))
    falhar(QStringLiteral("O tamanho do instalador está fora do limite permitido."));
  // The cast comes after the range check, so the value fits in int64.
  r.tamanho_bytes = static_cast<std::int64_t>(*valor);
  if (const ordered_json* notas = campo(m, "notes", "notas")) {
    if (notas->is_array()) {
      // Blank notes, objects and nested arrays turn into empty text and do not use up the limit:
      // of ten usable notes the first eight are kept.
      for (const auto& n : *notas) {
        const QString t = texto_de(&n);
        if (!t.isEmpty() && r.notas.size() < MAX_NOTAS) r.notas << t;
      }
    } else if (const QString t = texto_de(notas); !t.isEmpty()) {
      r.notas << t;
    }
  }
  r.obrigatoria = sim_nao(campo(m, "mandatory", "obrigatoria"));
  r.publicada_em = texto_de(campo(m, "published_at", "publicada_em"));
  return r;
}

// Returns nullopt when the offered version is equal or older. Every failure throws, so a caller
// can tell "nothing new" from "could not check". An older manifest must still pass all the checks
// before it is compared.
std::optional<ManifestoAtualizacao> consultar_atualizacao(const QString& versao_instalada,
                                                          const std::optional<QString>& url,
                                                          long prazo_ms) {
  // Fails on a malformed installed version before any network traffic.
  ler_versao(versao_instalada);
  const QString endereco = url ? url->trimmed() : endpoint_atualizacoes();
  if (!url_https_com_host(endereco))
    falhar(QStringLiteral("O endpoint de atualização não usa HTTPS."));
  QUrl completo(endereco);
  // Starts from the query that the address already has, so its own parameters survive next to the
  // two added here.
  QUrlQuery consulta(completo);
  consulta.addQueryItem(QStringLiteral("current"), versao_instalada);
  consulta.addQueryItem(QStringLiteral("channel"), QString::fromLatin1(CANAL));
  completo.setQuery(consulta);

  http::Pedido p;
  p.url = completo.toString(QUrl::FullyEncoded).toStdString();
  p.cabecalhos = {{"Accept", "application/json"}};
  p.user_agent = "KDX-Korva/" + versao_instalada.toStdString();
  p.prazo_total_ms = prazo_ms;
  p.max_resposta = LIMITE_MANIFESTO;
  p.seguir_redirecionamentos = true;
  http::Resposta r;
  try {
    r = http::transporte_padrao().enviar(p);
  } catch (const http::ErroHttp& e) {
    // The redirect failure has one type for several causes; the word "HTTPS" in its text picks out
    // this one. Changing that text in the HTTP client would send the case to the general message
    // below.
    if (e.tipo() == http::FalhaHttp::Redirecionamento &&
        std::string_view(e.what()).find("HTTPS") != std::string_view::npos)
      falhar(QStringLiteral("O servidor redirecionou a consulta para fora do HTTPS."));
    if (e.tipo() == http::FalhaHttp::Tamanho)
      falhar(QStringLiteral("A resposta do servidor excedeu o limite permitido."));
    falhar(QStringLiteral("Não foi possível consultar atualizações: %1").arg(q(e.what())));
  }
  // Redirects are followed, so the address that finally answered is checked too. The transport may
  // leave it empty, and then there is nothing to compare.
  if (!r.url_final.empty() && r.url_final.rfind("https://", 0) != 0)
    falhar(QStringLiteral("O servidor redirecionou a consulta para fora do HTTPS."));
  if (r.status < 200 || r.status >= 300)
    falhar(QStringLiteral("Não foi possível consultar atualizações: o servidor respondeu HTTP %1")
               .arg(r.status));
  const ManifestoAtualizacao m = ler_manifesto_assinado(r.corpo, chave_publica_atualizacao());
  if (!versao_mais_nova(m.versao, versao_instalada)) return std::nullopt;
  return m;
}

// The parent of the data folder, not the folder of the executable: for "/x/korva/dados" it is
// "/x/korva".
QString pasta_aplicativo() {
  return QFileInfo(caminhos::PASTA_DADOS()).absoluteDir().absolutePath();
}
QString pasta_atualizacoes() {
  return junto(pasta_aplicativo(), QString::fromLatin1(PASTA_ATUALIZACOES));
}
QString pasta_backups() { return junto(pasta_aplicativo(), QString::fromLatin1(PASTA_BACKUPS)); }

// Downloads into a ".part" file and gives it the final name only after the size and the hash
// agree, so a broken transfer never appears under the installer's name. Returns the final path or
// throws. `progresso` may be empty.
QString baixar_instalador(const ManifestoAtualizacao& manifesto, const Progresso& progresso,
                          long prazo_silencio_ms, const std::atomic<bool>* cancelar) {
  const QString pasta = pasta_atualizacoes();
  // The version goes into a file name: it must be the plain triple the manifest check allows.
  ler_versao(manifesto.versao);
  if (manifesto.tamanho_bytes <= 0 || manifesto.tamanho_bytes > MAX_DOWNLOAD_BYTES)
    falhar(QStringLiteral("O tamanho do instalador está fora do limite permitido."));
  if (!QDir().mkpath(pasta))
    falhar(QStringLiteral("Não foi possível baixar o instalador: a pasta %1 não pôde ser criada")
               .arg(QDir::toNativeSeparators(pasta)));
  const QString final =
      junto(pasta, QStringLiteral("KDX_Korva_Setup_%1.exe").arg(manifesto.versao));
  const QString parcial = final + QStringLiteral(".part");
  const std::int64_t esperado = manifesto.tamanho_bytes;
  // An installer from an earlier run is reused without network traffic. The size is compared
  // first, which avoids hashing a file that cannot match.
  if (QFileInfo(final).isFile() && QFileInfo(final).size() == esperado &&
      sha256_arquivo(final) == manifesto.sha256) {
    if (progresso) progresso(esperado, esperado);
    return final;
  }

  QFile saida(parcial);
  // Removes the partial file on every way out until `manter` is set. It closes the file first
  // because Windows does not delete an open one.
  struct Limpar {
    QFile& f;
    bool manter = false;
    ~Limpar() {
      if (!manter) {
        f.close();
        QFile::remove(f.fileName());
      }
    }
  } limpar{saida};
  if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate))
    falhar(QStringLiteral("Não foi possível baixar o instalador: %1 não pôde ser gravado")
               .arg(QDir::toNativeSeparators(parcial)));

  QCryptographicHash hash(QCryptographicHash::Sha256);
  std::vector<char> bloco;
  bloco.reserve(BLOCO_DOWNLOAD);
  std::int64_t recebidos = 0;
  bool excedeu = false;
  bool falha_escrita = false;
  // Hashes and writes the collected block, then reports progress. The count given to `progresso`
  // covers bytes already written, because the block is empty again by then. An empty block
  // succeeds without a report.
  auto gravar_bloco = [&] {
    if (bloco.empty()) return true;
    hash.addData(QByteArrayView(bloco.data(), static_cast<qsizetype>(bloco.size())));
    if (saida.write(bloco.data(), static_cast<qint64>(bloco.size())) !=
        static_cast<qint64>(bloco.size())) {
      falha_escrita = true;
      return false;
    }
    bloco.clear();
    if (progresso) progresso(recebidos, esperado);
    return true;
  };

  http::Pedido p;
  p.url = manifesto.instalador_url.toStdString();
  p.cabecalhos = {{"Accept", "application/octet-stream"}};
  p.user_agent = "KDX-Korva-Updater";
  p.seguir_redirecionamentos = true;
  p.cancelar = cancelar;
  p.max_resposta = static_cast<std::size_t>(esperado);
  // A big installer on a slow link takes long: the total deadline allows 100 KiB/s plus two
  // minutes; a link that goes silent is given up after `prazo_silencio_ms`.
  p.prazo_silencio_ms = prazo_silencio_ms;
  // With the whole division, a 50 MiB installer gives 52428800 / 102400 = 512 seconds, so 512000 +
  // 120000 = 632000 ms.
  p.prazo_total_ms = 120000 + static_cast<long>(esperado / (100 * 1024) * 1000);
  p.receber = [&](const char* dados, std::size_t n) {
    // The count is checked on every piece, so the first byte too many ends the transfer.
    if (recebidos + static_cast<std::int64_t>(n) > esperado ||
        recebidos + static_cast<std::int64_t>(n) > MAX_DOWNLOAD_BYTES) {
      // Returning false only aborts the transfer. This flag, like `falha_escrita`, lets the catch
      // block below give the real cause.
      excedeu = true;
      return false;
    }
    while (n > 0) {
      // A piece may be larger than the room left. With 10 bytes free and 25 arriving, 10 fill the
      // block, it is written out, and the other 15 start the next one.
      const std::size_t cabe = std::min(n, BLOCO_DOWNLOAD - bloco.size());
      bloco.insert(bloco.end(), dados, dados + cabe);
      recebidos += static_cast<std::int64_t>(cabe);
      dados += cabe;
      n -= cabe;
      if (bloco.size() == BLOCO_DOWNLOAD && !gravar_bloco()) return false;
    }
    return true;
  };
  http::Resposta r;
  try {
    r = http::transporte_padrao().enviar(p);
  } catch (const http::ErroHttp& e) {
    if (excedeu || e.tipo() == http::FalhaHttp::Tamanho)
      falhar(QStringLiteral("O download excedeu o tamanho informado."));
    if (e.tipo() == http::FalhaHttp::Redirecionamento &&
        std::string_view(e.what()).find("HTTPS") != std::string_view::npos)
      falhar(QStringLiteral("O download foi redirecionado para fora do HTTPS."));
    if (falha_escrita)
      falhar(QStringLiteral("Não foi possível baixar o instalador: %1 não pôde ser gravado")
                 .arg(QDir::toNativeSeparators(parcial)));
    falhar(QStringLiteral("Não foi possível baixar o instalador: %1").arg(q(e.what())));
  }
  if (!r.url_final.empty() && r.url_final.rfind("https://", 0) != 0)
    falhar(QStringLiteral("O download foi redirecionado para fora do HTTPS."));
  if (r.status < 200 || r.status >= 300)
    falhar(QStringLiteral("Não foi possível baixar o instalador: o servidor respondeu HTTP %1")
               .arg(r.status));
  // The last block is usually not full, so `receber` has not written it. It must be hashed and
  // flushed before the two checks below.
  if (!gravar_bloco() || !saida.flush())
    falhar(QStringLiteral("Não foi possível baixar o instalador: %1 não pôde ser gravado")
               .arg(QDir::toNativeSeparators(parcial)));
  saida.close();
  // Too many bytes were stopped on arrival, so a difference here means that the transfer ended
  // early.
  if (recebidos != esperado) falhar(QStringLiteral("O tamanho baixado é diferente do manifesto."));
  if (QString::fromLatin1(hash.result().toHex()) != manifesto.sha256)
    falhar(QStringLiteral("A verificação SHA-256 do instalador falhou."));
  // QFile::rename does not overwrite, so an old file under this name has to go first. That is one
  // that failed the reuse check above.
  QFile::remove(final);
  if (!QFile::rename(parcial, final))
    falhar(QStringLiteral("Não foi possível baixar o instalador: %1 não pôde ser gravado")
               .arg(QDir::toNativeSeparators(final)));
  // Set only after the rename; until then every failure still removes the partial file.
  limpar.manter = true;
  return final;
}

// Zips the data folder and returns the path of the finished ZIP. Work goes to a ".tmp" name that
// is renamed at the end, and a failure removes it, so a file named .zip in this folder is
// complete.
QString criar_backup_dados(const QString& versao_instalada, const QString& proxima_versao,
                           const ConsultaEspacoLivre& espaco_livre) {
  ler_versao(versao_instalada);
  ler_versao(proxima_versao);
  const QString dados = caminhos::PASTA_DADOS();
  const QString pasta = pasta_backups();
  auto erro = [](const QString& causa) {
    falhar(QStringLiteral("Não foi possível criar o backup de segurança: %1").arg(causa));
  };
  if (!QDir().mkpath(dados) || !QDir().mkpath(pasta))
    erro(QStringLiteral("a pasta %1 não pôde ser criada").arg(QDir::toNativeSeparators(pasta)));

  // The copies of the databases and the ZIP together need at most about twice the data.
  const std::filesystem::path destino = QFile::encodeName(pasta).toStdString();
  // For 300 MiB of data it asks for 600 MiB: up to 300 for the database copies and up to 300 for a
  // ZIP that hardly compresses.
  const std::uintmax_t necessario = 2 * tamanho_pasta(QFile::encodeName(dados).toStdString());
  std::uintmax_t livre = 0;
  if (espaco_livre) {
    livre = espaco_livre(destino);
  } else {
    std::error_code ec;
    livre = std::filesystem::space(destino, ec).available;
    if (ec) erro(QStringLiteral("o espaço livre do disco não pôde ser consultado"));
  }
  if (livre < necessario)
    erro(QStringLiteral("espaço livre insuficiente no disco de %1 (são necessários %2, há %3)")
             .arg(QDir::toNativeSeparators(pasta), mib(necessario), mib(livre)));

  const QDateTime agora = QDateTime::currentDateTime();
  const QString nome =
      QStringLiteral("pre_update_%1_para_%2_%3.zip")
          .arg(versao_instalada, proxima_versao, agora.toString(QStringLiteral("yyyyMMdd_HHmmss")));
  const QString final = junto(pasta, nome);
  const QString temporario = final + QStringLiteral(".tmp");

  // Lies inside the backup folder, so the copies use the same disk whose free space was just
  // checked. The folder is deleted on return, after the archive has been closed or discarded;
  // libzip still needs the copies until then.
  QTemporaryDir copias(junto(pasta, QStringLiteral("kdx_backup_XXXXXX")));
  zip_t* z = nullptr;
  try {
    if (!copias.isValid()) throw std::runtime_error("a pasta temporária não pôde ser criada");
    int codigo = 0;
    z = zip_open(QFile::encodeName(temporario).constData(), ZIP_CREATE | ZIP_TRUNCATE, &codigo);
    if (!z) {
      zip_error_t e;
      zip_error_init_with_code(&e, codigo);
      const std::string texto = zip_error_strerror(&e);
      zip_error_fini(&e);
      throw std::runtime_error(texto);
    }
    ordered_json info = {{"produto", PRODUTO},
                         {"versao_origem", versao_instalada.toStdString()},
                         {"versao_destino", proxima_versao.toStdString()},
                         {"criado_em", agora.toString(Qt::ISODate).toStdString()}};
    const std::string texto_info = info.dump(2);
    // libzip reads buffers and files when the archive is closed: this string outlives it.
    zip_source_t* s = zip_source_buffer(z, texto_info.data(), texto_info.size(), 0);
    if (!s || zip_file_add(z, "backup_info.json", s, ZIP_FL_ENC_UTF_8) < 0) {
      // The archive owns a source only once zip_file_add succeeds; until then it must be freed
      // here. The same holds for each file below.
      if (s) zip_source_free(s);
      throw std::runtime_error(erro_zip(z));
    }
    for (const Arquivo& a : arquivos_da_pasta(dados)) {
      QString origem = a.caminho;
      if (extensao_banco(a.relativo)) {
        // Keeps the relative path, so databases with the same name in different subfolders do not
        // overwrite each other.
        const QString copia = junto(copias.path(), a.relativo);
        QDir().mkpath(QFileInfo(copia).absolutePath());
        try {
          copiar_banco_consistente(a.caminho, copia);
          origem = copia;
        } catch (const std::runtime_error&) {
          // Not a database after all (or unreadable as one): its bytes as they are.
          QFile::remove(copia);
        }
      }
      zip_source_t* f = zip_source_file(z, QFile::encodeName(origem).constData(), 0, -1);
      const QByteArray nome_zip = a.relativo.toUtf8();
      zip_int64_t indice = -1;
      if (!f || (indice = zip_file_add(z, nome_zip.constData(), f, ZIP_FL_ENC_UTF_8)) < 0) {
        if (f) zip_source_free(f);
        throw std::runtime_error(erro_zip(z));
      }
      // Level 1 is the fastest deflate setting, trading some size for time.
      zip_set_file_compression(z, static_cast<zip_uint64_t>(indice), ZIP_CM_DEFLATE, 1);
    }
    // The compression and writing happen here, so a file that cannot be read may show up only now.
    // After a failed close the archive still exists, which is why `z` is cleared only on success
    // and the catch block discards it.
    if (zip_close(z) != 0) throw std::runtime_error(erro_zip(z));
    z = nullptr;
  } catch (const std::exception& e) {
    if (z) zip_discard(z);
    QFile::remove(temporario);
    erro(q(e.what()));
  }
  QFile::remove(final);
  if (!QFile::rename(temporario, final)) {
    QFile::remove(temporario);
    erro(QStringLiteral("%1 não pôde ser gravado").arg(QDir::toNativeSeparators(final)));
  }
  // Runs after the rename, so the new backup counts and an old one is deleted only once the new
  // one is in place.
  limitar_backups(pasta);
  return final;
}

// Builds the script text and starts nothing. All three paths are checked first, because they are
// pasted into `set` lines that cmd.exe interprets.
std::string roteiro_instalacao(const QString& instalador, const QString& aplicativo,
                               const QString& log, std::int64_t pid) {
  for (const QString* c : {&instalador, &aplicativo, &log})
    if (!caminho_seguro_para_cmd(*c))
      falhar(QStringLiteral("Um dos caminhos contém caracteres incompatíveis com o atualizador."));
  QString imagem = aplicativo;
  // The tasklist filter wants the bare file name. In C:\Korva\korva.exe the last separator is at
  // 8, so the name starts at 9; with no separator, -1 + 1 keeps the whole text.
  imagem = imagem.mid(std::max(imagem.lastIndexOf(u'\\'), imagem.lastIndexOf(u'/')) + 1);
  // `find` sets errorlevel 1 once no matching process is listed, and that ends the wait. `ping`
  // stands in for a pause of about a second where `timeout` cannot run. Delayed expansion is off
  // so that "!" in a path stays literal. The installer's exit code is saved before `start` can
  // change it, and the program is started again whatever that code was.
  const QStringList linhas = {
      QStringLiteral("@echo off"),
      QStringLiteral("setlocal EnableExtensions DisableDelayedExpansion"),
      QStringLiteral("set \"INSTALADOR=%1\"").arg(instalador),
      QStringLiteral("set \"APLICATIVO=%1\"").arg(aplicativo),
      QStringLiteral("set \"LOG_INSTALACAO=%1\"").arg(log),
      QStringLiteral("set \"PID_APLICATIVO=%1\"").arg(pid),
      QStringLiteral("set \"IMAGEM_APLICATIVO=%1\"").arg(imagem),
      QStringLiteral(":aguardar"),
      // Only this process of this program: another process that got the same number later does
      // not hold the update back for ever.
      QStringLiteral("tasklist /NH /FI \"PID eq %PID_APLICATIVO%\" /FI \"IMAGENAME eq "
                     "%IMAGEM_APLICATIVO%\" 2>nul | find /I \"%IMAGEM_APLICATIVO%\" >nul"),
      QStringLiteral("if errorlevel 1 goto instalar"),
      QStringLiteral("timeout /t 1 /nobreak >nul 2>nul || ping -n 2 127.0.0.1 >nul"),
      QStringLiteral("goto aguardar"),
      QStringLiteral(":instalar"),
      QStringLiteral("\"%INSTALADOR%\" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART "
                     "/CLOSEAPPLICATIONS /SKIPCP210X=1 /LOG=\"%LOG_INSTALACAO%\""),
      QStringLiteral("set \"CODIGO_INSTALACAO=%ERRORLEVEL%\""),
      QStringLiteral("start \"\" \"%APLICATIVO%\""),
      // "exit" and not "exit /b": started by "start", the script's own console closes too.
      QStringLiteral("exit %CODIGO_INSTALACAO%"),
  };
  // cmd.exe expects CRLF line ends, and the last line gets one too.
  return linhas.join(QStringLiteral("\r\n")).toStdString() + "\r\n";
}

// Leaves `espaco_livre` unset, so criar_backup_dados asks the file system itself. A caller can
// fill in its own functions instead of using this.
AmbienteInstalacao AmbienteInstalacao::do_sistema() {
  AmbienteInstalacao a;
  a.windows = plataforma::instalacao_automatica_disponivel();
  // An empty optional means that the script was started; otherwise it carries the error text.
  a.iniciar_roteiro = [](const QString& roteiro) -> std::optional<QString> {
    const auto erro = plataforma::iniciar_roteiro_comandos(
        QDir::toNativeSeparators(QFileInfo(roteiro).absoluteFilePath()).toStdString());
    if (erro) return QString::fromStdString(*erro);
    return std::nullopt;
  };
  return a;
}

// Does everything short of starting the script: backup first, then the script file. If the backup
// fails, no script is written. Without `pid` and `executavel` the script waits for the current
// process and restarts the current program.
Agendamento preparar_instalacao(const QString& instalador, const QString& versao_instalada,
                                const QString& proxima_versao, std::optional<std::int64_t> pid,
                                const std::optional<QString>& executavel,
                                const AmbienteInstalacao& ambiente) {
  if (!ambiente.windows)
    falhar(QStringLiteral("A instalação automática está disponível somente no Windows."));
  const QFileInfo info(instalador);
  // Checks only that the file exists and ends in .exe; size and hash are the work of
  // baixar_instalador.
  if (!info.isFile() || info.suffix().compare(u"exe", Qt::CaseInsensitive) != 0)
    falhar(QStringLiteral("O instalador validado não foi encontrado."));
  ler_versao(proxima_versao);
  const QString aplicativo = executavel ? *executavel : QCoreApplication::applicationFilePath();
  const std::int64_t processo = pid ? *pid : QCoreApplication::applicationPid();

  Agendamento a;
  a.backup = criar_backup_dados(versao_instalada, proxima_versao, ambiente.espaco_livre);
  const QString pasta = pasta_atualizacoes();
  const QString log = junto(pasta, QStringLiteral("instalacao_%1.log").arg(proxima_versao));
  const std::string roteiro =
      roteiro_instalacao(nativo(instalador), nativo(aplicativo), nativo(log), processo);
  a.roteiro = junto(pasta, QStringLiteral("aplicar_%1.cmd").arg(proxima_versao));
  // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write leaves
  // no half script. It touches the disk only at open, which is why creating the folder afterwards
  // is early enough.
  QSaveFile f(a.roteiro);
  if (!QDir().mkpath(pasta) || !f.open(QIODevice::WriteOnly) ||
      f.write(roteiro.data(), static_cast<qint64>(roteiro.size())) !=
          static_cast<qint64>(roteiro.size()) ||
      !f.commit())
    falhar(QStringLiteral("Não foi possível iniciar o instalador: %1 não pôde ser gravado")
               .arg(QDir::toNativeSeparators(a.roteiro)));
  return a;
}

// The script waits for the process given to preparar_instalacao, so the installer does not run
// until that process has ended.
void iniciar_instalacao(const Agendamento& agendamento, const AmbienteInstalacao& ambiente) {
  if (!ambiente.windows)
    falhar(QStringLiteral("A instalação automática está disponível somente no Windows."));
  // An environment without a starter function counts as a failure, not as a silent success.
  const auto erro = ambiente.iniciar_roteiro ? ambiente.iniciar_roteiro(agendamento.roteiro)
                                             : std::optional<QString>(QStringLiteral("sem meio"));
  if (erro) falhar(QStringLiteral("Não foi possível iniciar o instalador: %1").arg(*erro));
}

// Runs both stages in one call. If the start fails it throws, but the backup and the script file
// already made stay on disk.
Agendamento agendar_instalacao(const QString& instalador, const QString& versao_instalada,
                               const QString& proxima_versao, std::optional<std::int64_t> pid,
                               const std::optional<QString>& executavel,
                               const AmbienteInstalacao& ambiente) {
  Agendamento a =
      preparar_instalacao(instalador, versao_instalada, proxima_versao, pid, executavel, ambiente);
  iniciar_instalacao(a, ambiente);
  return a;
}

}  // namespace korva::atualizador
