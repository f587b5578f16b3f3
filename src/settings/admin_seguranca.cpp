/*
 * Keeps one administrative password and one recovery code as salted PBKDF2 hashes in a JSON file.
 * Each operation on the stored secrets reads and checks the file afresh through analisar, which
 * sorts it into missing, valid or damaged, so nothing decoded is held between calls. Checks answer
 * false on a damaged file and writers throw before changing it. A writer builds the whole new
 * object in memory and saves it as its last step, so a refusal on the way leaves the file as it
 * was. The only state kept in memory is the pair of test overrides, for the path and the iteration
 * count.
 */
#include "settings/admin_seguranca.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QDir>
#include <cmath>
#include <optional>

#include "base/caminhos.h"
#include "base/data_hora.h"

namespace korva::admin_seguranca {

namespace {

// A static inside the function exists from the first call on, whatever the order in which other
// globals are built. Empty means no override.
QString& caminho_teste() {
  static QString c;
  return c;
}

// Zero means no override: iteracoes_atuais then answers with the constant.
int& iteracoes_teste() {
  static int n = 0;
  return n;
}

// The fields com_senha carries over together. A hash copied without its salt would read back as
// damage, and without its count it would be checked with the default one.
const char* const CHAVES_RECUPERACAO[] = {"recuperacao_salt", "recuperacao_hash",
                                          "recuperacao_iteracoes", "recuperacao_criado_em"};

// A salt and hash pair as stored, decoded.
struct Segredo {
  // The count travels with its pair, so a hash made with one count still verifies after the count
  // for new hashes changes.
  QByteArray salt, hash;
  int iteracoes = ITERACOES_PBKDF2;
};

// What the file holds, checked once for every operation.
struct Analise {
  // The defaults describe a missing file. When only the recovery record is damaged, senha is
  // already filled although estado says Danificado, so test estado before relying on senha.
  EstadoArquivo estado = EstadoArquivo::Ausente;
  Json dados = Json::object();
  QString causa;  // damaged: why
  std::optional<Segredo> senha, recuperacao;
};

// A null or an empty string counts as missing, like an absent key. A value of another type, such
// as a number, counts as present and then fails decoding, which makes the file damaged.
bool ausente(const Json& j, const char* chave) {
  if (!j.contains(chave)) return true;
  const Json& v = j[chave];
  return v.is_null() || (v.is_string() && v.get<std::string>().empty());
}

std::optional<QByteArray> de_base64(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  // Strict decoding: by default Qt skips characters that are not base64, and an altered value
  // would then decode to other bytes instead of being reported.
  auto r = QByteArray::fromBase64Encoding(QByteArray::fromStdString(v.get<std::string>()),
                                          QByteArray::AbortOnBase64DecodingErrors);
  if (!r) return std::nullopt;
  return r.decoded;
}

QString para_base64(const QByteArray& b) { return QString::fromLatin1(b.toBase64()); }

// Missing, null or zero: the default count. Otherwise a whole number from 1 to the maximum.
std::optional<int> ler_iteracoes(const Json& j, const char* chave) {
  if (!j.contains(chave) || j[chave].is_null()) return ITERACOES_PBKDF2;
  const Json& v = j[chave];
  if (!v.is_number()) return std::nullopt;
  const double d = v.get<double>();
  // The range is tested before the conversion, because turning a double that does not fit into an
  // int is undefined. 2.5, -1 and 10000001 are all refused here.
  if (!std::isfinite(d) || d != std::trunc(d) || d < 0 || d > double(ITERACOES_MAXIMAS))
    return std::nullopt;
  return d == 0 ? ITERACOES_PBKDF2 : int(d);
}

// The pair under `chave_salt`/`chave_hash`: nothing when both are absent, the damage when it is
// half there or cannot be decoded. `nome` is the record's name without its article ("registro da
// senha"): the causes contract it ("do registro"), as Portuguese does.
std::optional<Segredo> ler_segredo(const Json& j, const char* chave_salt, const char* chave_hash,
                                   const char* chave_iteracoes, const QString& nome,
                                   QString& causa) {
  const bool sem_salt = ausente(j, chave_salt), sem_hash = ausente(j, chave_hash);
  // An empty result has two meanings: absent when causa is untouched, damaged when it is filled.
  // The caller must therefore look at causa.
  if (sem_salt && sem_hash) return std::nullopt;
  // Half a pair is damage, not absence; otherwise deleting just the hash would make the file look
  // like one without a password and let a first one be created.
  if (sem_salt || sem_hash) {
    causa = QStringLiteral("o %1 está incompleto (falta \"%2\")")
                .arg(nome, QString::fromLatin1(sem_salt ? chave_salt : chave_hash));
    return std::nullopt;
  }
  const auto salt = de_base64(j[chave_salt]);
  const auto hash = de_base64(j[chave_hash]);
  // The salt may have any length but zero, while the hash must be exactly TAMANHO_HASH bytes, the
  // length derivar produces.
  if (!salt || salt->isEmpty() || !hash || hash->size() != TAMANHO_HASH) {
    causa = QStringLiteral("o %1 não pode ser decodificado").arg(nome);
    return std::nullopt;
  }
  const auto iteracoes = ler_iteracoes(j, chave_iteracoes);
  if (!iteracoes) {
    causa = QStringLiteral("o número de iterações do %1 é inválido").arg(nome);
    return std::nullopt;
  }
  return Segredo{*salt, *hash, *iteracoes};
}

Analise analisar() {
  Analise a;
  const LeituraJson leitura = ler_arquivo_json(caminho_arquivo());
  if (!leitura.existe) return a;
  // Damaged until proven valid: each early return below leaves this state, and only a file that
  // passes every check reaches Valido. An empty object passes, as a valid file with no password.
  a.estado = EstadoArquivo::Danificado;
  if (!leitura.objeto) {
    a.causa = leitura.erro;
    return a;
  }
  const Json& j = *leitura.objeto;
  // A file that names no algorithm is accepted and verified as ALGORITMO; one that names another
  // is refused, since its hashes could not be checked with derivar.
  if (!ausente(j, "algoritmo") &&
      !(j["algoritmo"].is_string() && j["algoritmo"].get<std::string>() == ALGORITMO)) {
    a.causa = QStringLiteral("o algoritmo registrado não é %1").arg(ALGORITMO);
    return a;
  }
  a.senha =
      ler_segredo(j, "salt", "hash", "iteracoes", QStringLiteral("registro da senha"), a.causa);
  // causa was empty before the call, so text in it can only come from this record.
  if (!a.causa.isEmpty()) return a;
  a.recuperacao = ler_segredo(j, "recuperacao_salt", "recuperacao_hash", "recuperacao_iteracoes",
                              QStringLiteral("registro do código de recuperação"), a.causa);
  if (!a.causa.isEmpty()) return a;
  a.estado = EstadoArquivo::Valido;
  a.dados = j;
  return a;
}

QString mensagem_danificado(const QString& causa) {
  // Both values go in through a single arg call, so a "%2" inside the cause is not taken for a
  // placeholder.
  return QStringLiteral(
             "O arquivo de segurança administrativa está danificado: %1.\n\nArquivo: %2\n\n"
             "Por segurança, o acesso administrativo fica bloqueado e nenhuma senha nova pode ser "
             "criada enquanto o arquivo estiver assim. Restaure o arquivo a partir de uma cópia "
             "de segurança ou entre em contato com o suporte da KDX.")
      .arg(causa, QDir::toNativeSeparators(caminho_arquivo()));
}

// The file for a writer: a damaged one is refused, never replaced.
Analise analisar_para_gravar() {
  Analise a = analisar();
  if (a.estado == EstadoArquivo::Danificado) throw SegurancaErro(mensagem_danificado(a.causa));
  return a;
}

// Turns a failed write into an exception, so the functions that return a recovery code never hand
// out one that was not stored.
void gravar(const Json& dados) {
  if (!gravar_json_atomico(caminho_arquivo(), dados))
    throw SegurancaErro(QStringLiteral("falha ao gravar o arquivo %1")
                            .arg(QDir::toNativeSeparators(caminho_arquivo())));
}

QByteArray aleatorio(int n) {
  QByteArray b(n, '\0');
  // Anything but 1 is a failure; going on would use the zero-filled buffer as a salt or as a code.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), n) != 1)
    throw SegurancaErro(QStringLiteral("o sistema não forneceu números aleatórios seguros"));
  return b;
}

bool confere(const QString& texto, const Segredo& s) {
  const QByteArray obtido = derivar(texto, s.salt, s.iteracoes);
  // The sizes are compared first because CRYPTO_memcmp reads the given length from both buffers.
  // Its running time does not depend on where the bytes differ, unlike that of a plain comparison.
  return obtido.size() == s.hash.size() &&
         CRYPTO_memcmp(obtido.constData(), s.hash.constData(), size_t(s.hash.size())) == 0;
}

void exigir_valida(const QString& senha) {
  const auto [ok, mensagem] = validar_nova_senha(senha);
  if (!ok) throw SegurancaErro(mensagem);
}

// A new file with the password over `anterior` (its creation time, and its recovery code when
// preserved; nothing else of it).
Json com_senha(const Json& anterior, const QString& senha, bool preservar_recuperacao) {
  const int iteracoes = iteracoes_atuais();
  // A fresh salt each time, so setting the same password again still gives a different hash.
  const QByteArray salt = aleatorio(TAMANHO_SALT);
  const QString agora = agora_iso_local();
  Json n = Json::object();
  n["versao"] = VERSAO_CONFIG;
  n["algoritmo"] = ALGORITMO;
  n["iteracoes"] = iteracoes;
  n["salt"] = para_base64(salt).toStdString();
  n["hash"] = para_base64(derivar(senha, salt, iteracoes)).toStdString();
  n["criado_em"] =
      ausente(anterior, "criado_em") ? Json(agora.toStdString()) : anterior["criado_em"];
  n["atualizado_em"] = agora.toStdString();
  // Without this step the old recovery code stops working, because the new object starts empty and
  // has no other source for those fields.
  if (preservar_recuperacao)
    for (const char* chave : CHAVES_RECUPERACAO)
      if (anterior.contains(chave)) n[chave] = anterior[chave];
  return n;
}

// Puts a new recovery code into `dados` and returns it in clear.
QString com_recuperacao(Json& dados) {
  const QString codigo = novo_codigo_recuperacao();
  const int iteracoes = iteracoes_atuais();
  const QByteArray salt = aleatorio(TAMANHO_SALT);
  const std::string agora = agora_iso_local().toStdString();
  dados["recuperacao_salt"] = para_base64(salt).toStdString();
  // The normalized code is hashed, so the hyphens do not count but the KDX prefix does. Whoever
  // verifies a code must pass it through normalizar_codigo too. Nothing is on disk until the
  // caller calls gravar.
  dados["recuperacao_hash"] =
      para_base64(derivar(normalizar_codigo(codigo), salt, iteracoes)).toStdString();
  dados["recuperacao_iteracoes"] = iteracoes;
  dados["recuperacao_criado_em"] = agora;
  dados["atualizado_em"] = agora;
  dados["versao"] = VERSAO_CONFIG;
  return codigo;
}

}  // namespace

QString caminho_arquivo() {
  if (!caminho_teste().isEmpty()) return caminho_teste();
  return caminhos::PASTA_DADOS() + QLatin1Char('/') + QLatin1String(ARQUIVO_ADMIN);
}

void definir_caminho_arquivo(const QString& caminho) { caminho_teste() = caminho; }

// A negative count becomes 0, which restores the default.
void definir_iteracoes_teste(int iteracoes) { iteracoes_teste() = std::max(0, iteracoes); }

// This applies to new hashes only; confere uses the count stored with each pair.
int iteracoes_atuais() { return iteracoes_teste() > 0 ? iteracoes_teste() : ITERACOES_PBKDF2; }

SituacaoArquivo situacao_arquivo() {
  Analise a = analisar();
  SituacaoArquivo s;
  s.estado = a.estado;
  if (a.estado == EstadoArquivo::Valido) s.dados = std::move(a.dados);
  if (a.estado == EstadoArquivo::Danificado) {
    s.mensagem = mensagem_danificado(a.causa);
    s.causa = a.causa;
  }
  return s;
}

std::optional<ArquivoIlegivel> arquivo_ilegivel() {
  const SituacaoArquivo s = situacao_arquivo();
  if (s.estado != EstadoArquivo::Danificado) return std::nullopt;
  return ArquivoIlegivel{caminho_arquivo(), s.causa};
}

bool senha_configurada() {
  const Analise a = analisar();
  return a.estado == EstadoArquivo::Danificado || a.senha.has_value();
}

bool recuperacao_configurada() {
  const Analise a = analisar();
  return a.estado == EstadoArquivo::Danificado || a.recuperacao.has_value();
}

std::pair<bool, QString> validar_nova_senha(const QString& senha) {
  // Characters as the operator sees them, not UTF-16 units.
  if (senha.toUcs4().size() < MINIMO_SENHA)
    return {false, QStringLiteral("A senha deve ter pelo menos %1 caracteres.").arg(MINIMO_SENHA)};
  // Six blanks pass the length test and are caught here. The trimming serves this test alone:
  // blanks around a password are part of what is hashed.
  if (senha.trimmed().isEmpty())
    return {false, QStringLiteral("A senha não pode conter apenas espaços.")};
  return {true, QString()};
}

// Does not ask for the current password; alterar_senha is the one that does.
void definir_senha(const QString& senha, bool preservar_recuperacao) {
  const Analise a = analisar_para_gravar();
  exigir_valida(senha);
  gravar(com_senha(a.dados, senha, preservar_recuperacao));
}

QString criar_senha_com_recuperacao(const QString& senha) {
  const Analise a = analisar_para_gravar();
  if (a.senha)
    throw SegurancaErro(QStringLiteral("Já existe uma senha administrativa configurada."));
  exigir_valida(senha);
  // com_senha must come first: it builds a new object, and a recovery code put in earlier would be
  // lost. A code left in a file without a password is dropped here.
  Json dados = com_senha(a.dados, senha, false);
  const QString codigo = com_recuperacao(dados);
  gravar(dados);
  return codigo;
}

bool verificar_senha(const QString& senha) {
  const Analise a = analisar();
  // The state is tested first because a password may have been decoded from a file whose recovery
  // record is damaged, and that file must not grant access.
  return a.estado == EstadoArquivo::Valido && a.senha && confere(senha, *a.senha);
}

void alterar_senha(const QString& senha_atual, const QString& nova_senha) {
  const Analise a = analisar_para_gravar();
  if (!a.senha || !confere(senha_atual, *a.senha))
    throw SegurancaErro(QStringLiteral("Senha atual incorreta."));
  exigir_valida(nova_senha);
  gravar(com_senha(a.dados, nova_senha, true));
}

QString gerar_codigo_recuperacao() {
  Analise a = analisar_para_gravar();
  if (!a.senha)
    throw SegurancaErro(
        QStringLiteral("Crie a senha administrativa antes do código de recuperação."));
  // Changes the object read from the file in place, so its other fields stay, whereas com_senha
  // starts from an empty one.
  const QString codigo = com_recuperacao(a.dados);
  gravar(a.dados);
  return codigo;
}

bool verificar_codigo_recuperacao(const QString& codigo) {
  const Analise a = analisar();
  return a.estado == EstadoArquivo::Valido && a.recuperacao &&
         confere(normalizar_codigo(codigo), *a.recuperacao);
}

QString redefinir_senha_com_recuperacao(const QString& codigo, const QString& nova_senha) {
  const Analise a = analisar_para_gravar();
  if (!a.recuperacao || !confere(normalizar_codigo(codigo), *a.recuperacao))
    throw SegurancaErro(QStringLiteral("Código de recuperação inválido."));
  exigir_valida(nova_senha);
  // The new password and the new code go in one write: the code just used never outlives the
  // password it replaced.
  Json dados = com_senha(a.dados, nova_senha, false);
  const QString novo = com_recuperacao(dados);
  gravar(dados);
  return novo;
}

QString novo_codigo_recuperacao() {
  // 256 is a multiple of the alphabet's 32 characters: the low five bits of a random byte pick
  // each character without bias.
  const QByteArray bytes = aleatorio(16);
  QString codigo = QStringLiteral("KDX");
  for (int i = 0; i < 16; ++i) {
    // The test also holds for i = 0, which puts the first hyphen right after the prefix.
    if (i % 4 == 0) codigo += QLatin1Char('-');
    // A byte of 42 gives 42 & 31 = 10, the letter L. Sixteen characters of five bits each make 80
    // random bits.
    codigo += QLatin1Char(ALFABETO_RECUPERACAO[static_cast<unsigned char>(bytes[i]) & 31]);
  }
  return codigo;
}

QString normalizar_codigo(const QString& codigo) {
  QString r;
  // "kdx-ab2c" becomes "KDXAB2C". Look-alikes are not mapped: a typed O or 0 is kept, and since
  // the alphabet has neither, the code does not match.
  for (const QChar c : codigo.toUpper())
    if (c.isLetterOrNumber()) r += c;
  return r;
}

QByteArray derivar(const QString& texto, const QByteArray& salt, int iteracoes) {
  const QByteArray bytes = texto.toUtf8();
  QByteArray saida(TAMANHO_HASH, '\0');
  // The output length passed must equal the size of saida, which the call fills in place. A count
  // below 1 is raised to 1.
  if (PKCS5_PBKDF2_HMAC(bytes.constData(), int(bytes.size()),
                        reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                        std::max(1, iteracoes), EVP_sha256(), TAMANHO_HASH,
                        reinterpret_cast<unsigned char*>(saida.data())) != 1)
    throw SegurancaErro(QStringLiteral("falha ao calcular o hash da senha"));
  return saida;
}

}  // namespace korva::admin_seguranca
