// The administrative password on a real file in a temporary folder: the hashes checked against
// Python's own PBKDF2, the validation and recovery-code rules, what each change keeps, and a
// damaged file that denies everything and is never written over.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "settings/admin_seguranca.h"

namespace korva {
namespace {

namespace seg = admin_seguranca;

// Flows that only need "some" hash run with few iterations; the tests that are about the hash
// itself set the real count back.
constexpr int ITERACOES_RAPIDAS = 1000;

// Each test gets a new fixture object, and with it a new temporary folder and no password file.
// The module under test takes its file path and iteration count through setters, not per call, so
// SetUp points it at this folder and TearDown undoes both. Tests change state through the module,
// then read the file raw with bytes() or arquivo(), or plant a variant with gravar() and ask the
// module again.
class AdminSeguranca : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pasta_.isValid());
    caminho_ = pasta_.filePath("admin_seguranca.json");
    seg::definir_caminho_arquivo(caminho_);
    // Hashing cost grows with the count, so tests that derive many hashes stay quick. Tests that
    // need the real count pass 0 after this has run.
    seg::definir_iteracoes_teste(ITERACOES_RAPIDAS);
  }
  void TearDown() override {
    // Runs before pasta_ is destroyed, so the module does not keep a path into a deleted folder.
    seg::definir_caminho_arquivo({});
    seg::definir_iteracoes_teste(0);
  }

  // A missing or unreadable file and an empty one both give an empty array, so existence is
  // checked separately with QFile::exists.
  QByteArray bytes() const {
    QFile f(caminho_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Json::parse throws on invalid text, so call this only while the file is known to hold JSON.
  Json arquivo() const { return Json::parse(bytes().toStdString()); }
  void gravar(const QByteArray& conteudo) const {
    QFile f(caminho_);
    // A failed ASSERT returns from this helper only; the calling test records the failure but
    // carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(conteudo);
  }
  void gravar(const Json& j) const { gravar(QByteArray::fromStdString(j.dump(2))); }

  QTemporaryDir pasta_;
  QString caminho_;
};

// PBKDF2-HMAC-SHA256 by Python's hashlib, Base64. The text travels as ASCII-escaped JSON, so
// Python makes the UTF-8 bytes itself; `codigo` normalises it as a recovery code first.
QString pbkdf2_python(const QString& texto, const std::string& salt_b64, int iteracoes,
                      bool codigo = false) {
  // Arguments are the JSON text, the salt, the iteration count and the flag for a recovery code.
  // With the flag at 1, "kdx-ab2c" becomes "KDXAB2C" before hashing. A salt with characters
  // outside Base64 raises an exception, which gives a non-zero exit code.
  const char* script =
      "import base64,hashlib,json,re,sys\n"
      "t = json.loads(sys.argv[1])\n"
      "if sys.argv[4] == '1': t = re.sub(r'[^0-9A-Za-z]', '', t.upper())\n"
      "s = base64.b64decode(sys.argv[2], validate=True)\n"
      "print(base64.b64encode(hashlib.pbkdf2_hmac('sha256', t.encode('utf-8'), s, "
      "int(sys.argv[3]))).decode())\n";
  QProcess p;
  // The arguments go as a list with no shell in between, so quotes and spaces in a password need
  // no escaping.
  p.start(QStringLiteral("python3"),
          {QStringLiteral("-c"), QString::fromLatin1(script),
           QString::fromStdString(Json(texto.toStdString()).dump(-1, ' ', true)),
           QString::fromStdString(salt_b64), QString::number(iteracoes),
           codigo ? QStringLiteral("1") : QStringLiteral("0")});
  // The marker contains characters outside the Base64 alphabet, so when Python is missing, slow or
  // failing it can never equal a stored hash, and the comparison fails instead of passing
  // unnoticed.
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return QStringLiteral("<falhou>");
  return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

TEST_F(AdminSeguranca, HashConfereComOutraImplementacao) {
  // Zero drops the fixture's 1000 iterations; the next assertion proves that the default of 310000
  // is back before anything is hashed.
  seg::definir_iteracoes_teste(0);
  ASSERT_EQ(seg::iteracoes_atuais(), 310000);
  // The second password has accents, spaces and a symbol outside Latin-1, so it matches Python
  // only if the hash is taken over UTF-8 bytes.
  for (const QString& senha : {QStringLiteral("senha123"), QStringLiteral("Açaí ção ✓ 2024")}) {
    SCOPED_TRACE(senha.toStdString());
    // Each password starts with no file, so nothing from the previous round can carry over.
    QFile::remove(caminho_);
    seg::definir_senha(senha, false);
    const Json j = arquivo();
    EXPECT_EQ(j["versao"], 2);
    EXPECT_EQ(j["algoritmo"], "PBKDF2-HMAC-SHA256");
    EXPECT_EQ(j["iteracoes"], 310000);
    const std::string salt = j["salt"].get<std::string>();
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(salt)).size(), 16);
    // The salt is read back from the file, which also proves that the stored fields alone are
    // enough to recompute the hash.
    EXPECT_EQ(QString::fromStdString(j["hash"].get<std::string>()),
              pbkdf2_python(senha, salt, 310000));
    EXPECT_TRUE(seg::verificar_senha(senha));
    EXPECT_FALSE(seg::verificar_senha(senha + QLatin1Char('x')));
  }
  // Two-space indentation, the keys in their order.
  EXPECT_TRUE(
      bytes().startsWith("{\n  \"versao\": 2,\n  \"algoritmo\": \"PBKDF2-HMAC-SHA256\",\n"));

  // The recovery code is hashed in its normalised form.
  const QString codigo = seg::gerar_codigo_recuperacao();
  const Json j = arquivo();
  EXPECT_EQ(j["recuperacao_iteracoes"], 310000);
  // The code is passed with its hyphens and the flag set, so Python normalises it independently of
  // the module.
  EXPECT_EQ(QString::fromStdString(j["recuperacao_hash"].get<std::string>()),
            pbkdf2_python(codigo, j["recuperacao_salt"].get<std::string>(), 310000, true));
}

// The hash is made once with 310000 iterations and only the stored count is edited. With the key
// absent or 0, verification succeeds only if it falls back to 310000.
TEST_F(AdminSeguranca, IteracoesAusentesOuZeroValemOPadrao) {
  seg::definir_iteracoes_teste(0);
  seg::definir_senha(QStringLiteral("segredo1"));
  Json j = arquivo();
  j.erase("iteracoes");
  gravar(j);
  EXPECT_TRUE(seg::verificar_senha(QStringLiteral("segredo1")));
  j["iteracoes"] = 0;
  gravar(j);
  EXPECT_TRUE(seg::verificar_senha(QStringLiteral("segredo1")));
  // The stored count is really used.
  j["iteracoes"] = 1000;
  gravar(j);
  // Deriving with 1000 iterations gives a different result from the hash made with 310000, so even
  // the right password fails. Without this check, a verifier that ignored the field would pass the
  // test.
  EXPECT_FALSE(seg::verificar_senha(QStringLiteral("segredo1")));
}

TEST_F(AdminSeguranca, ValidacaoDaNovaSenha) {
  const QString curta = QStringLiteral("A senha deve ter pelo menos 6 caracteres.");
  const QString espacos = QStringLiteral("A senha não pode conter apenas espaços.");
  // Length counts characters, with surrounding spaces included: "  ab  " has six and passes. Five
  // spaces give the length message, while six spaces get past that check and give the only-spaces
  // message.
  const struct {
    QString senha;
    QString mensagem;  // empty: valid
  } casos[] = {
      {QStringLiteral("      "), espacos},
      {QStringLiteral("\t \n   "), espacos},
      {QStringLiteral("abcde"), curta},
      {QStringLiteral("     "), curta},  // the length is tested first
      {QStringLiteral("😀😀😀"), curta},    // three characters in six UTF-16 units
      {QStringLiteral("abcdef"), {}},
      {QStringLiteral("  ab  "), {}},
      {QStringLiteral("çãõéíú"), {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.senha.toStdString());
    const auto [ok, mensagem] = seg::validar_nova_senha(c.senha);
    EXPECT_EQ(ok, c.mensagem.isEmpty());
    EXPECT_EQ(mensagem, c.mensagem);
  }
  // The setter must apply the same rules itself, and before writing: the last check expects no
  // file at all after the refusal.
  try {
    seg::definir_senha(QStringLiteral("abcde"));
    ADD_FAILURE() << "uma senha curta foi aceita";
  } catch (const seg::SegurancaErro& e) {
    EXPECT_EQ(e.mensagem(), curta);
  }
  EXPECT_FALSE(QFile::exists(caminho_));
}

TEST_F(AdminSeguranca, CodigoDeRecuperacaoFormaENormalizacao) {
  // The alphabet leaves out I, O, 0 and 1. It has 32 symbols in 16 random positions, so a repeat
  // among 200 codes would point to a broken generator, not chance.
  const QRegularExpression forma(
      QStringLiteral("^KDX(-[ABCDEFGHJKLMNPQRSTUVWXYZ23456789]{4}){4}$"));
  QSet<QString> vistos;
  for (int i = 0; i < 200; ++i) {
    const QString c = seg::novo_codigo_recuperacao();
    EXPECT_TRUE(forma.match(c).hasMatch()) << c.toStdString();
    vistos.insert(c);
  }
  EXPECT_EQ(vistos.size(), 200);
  EXPECT_EQ(seg::normalizar_codigo(QStringLiteral(" kdx-ab2c  d3ef-\tgh4j-kl5m ")),
            QStringLiteral("KDXAB2CD3EFGH4JKL5M"));

  // A recovery code can only be added to an existing password record.
  EXPECT_THROW(seg::gerar_codigo_recuperacao(), seg::SegurancaErro);  // no password yet
  seg::definir_senha(QStringLiteral("segredo1"));
  const QString codigo = seg::gerar_codigo_recuperacao();
  QString trocado = codigo;
  // A code has 3 + 4 × 5 = 23 characters, so index 22 is the last one. Swapping it for another
  // letter of the alphabet keeps the form valid, and only the hash comparison can reject it.
  trocado[22] = trocado[22] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
  const struct {
    QString digitado;
    bool aceito;
  } casos[] = {
      {codigo, true},
      {codigo.toLower(), true},
      {QString(codigo).replace(QLatin1Char('-'), QLatin1Char(' ')), true},
      {QString(codigo).remove(QLatin1Char('-')), true},
      {QStringLiteral("  ") + codigo.toLower() + QStringLiteral(" "), true},
      {codigo.mid(4), false},  // without its KDX letters
      {trocado, false},
      {QString(), false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(seg::verificar_codigo_recuperacao(c.digitado), c.aceito) << c.digitado.toStdString();
  // The file must reveal the code neither as shown to the user nor in the normalised form that is
  // hashed.
  EXPECT_FALSE(bytes().contains(codigo.toUtf8()));
  EXPECT_FALSE(bytes().contains(seg::normalizar_codigo(codigo).toUtf8()));
}

TEST_F(AdminSeguranca, RedefinicaoInvalidaOCodigoUsado) {
  const QString antigo = seg::criar_senha_com_recuperacao(QStringLiteral("original1"));
  // Creation refuses to replace an existing password; changing one needs the current password or
  // the recovery code.
  EXPECT_THROW(seg::criar_senha_com_recuperacao(QStringLiteral("outra123")), seg::SegurancaErro);

  // Returns the refusal message, or an empty string if the reset went through, so an unexpected
  // success shows up as a mismatch in the comparisons below.
  const auto recusa = [](const QString& codigo, const QString& nova) {
    try {
      seg::redefinir_senha_com_recuperacao(codigo, nova);
    } catch (const seg::SegurancaErro& e) {
      return e.mensagem();
    }
    return QString();
  };
  const QByteArray antes = bytes();
  // Each refusal has one wrong input: first a bad code with a good password, then a good code with
  // a short password. The file stays identical, so a rejected new password does not use up the
  // code.
  EXPECT_EQ(recusa(QStringLiteral("KDX-AAAA-AAAA-AAAA-AAAA"), QStringLiteral("nova12345")),
            QStringLiteral("Código de recuperação inválido."));
  EXPECT_EQ(recusa(antigo, QStringLiteral("abc")),
            QStringLiteral("A senha deve ter pelo menos 6 caracteres."));
  EXPECT_EQ(bytes(), antes);

  // The lower-case code is accepted, and the reset returns its replacement, which the caller must
  // show because the file keeps only a hash.
  const QString novo =
      seg::redefinir_senha_com_recuperacao(antigo.toLower(), QStringLiteral("nova12345"));
  EXPECT_NE(novo, antigo);
  EXPECT_FALSE(seg::verificar_codigo_recuperacao(antigo));
  EXPECT_TRUE(seg::verificar_codigo_recuperacao(novo));
  EXPECT_TRUE(seg::verificar_senha(QStringLiteral("nova12345")));
  EXPECT_FALSE(seg::verificar_senha(QStringLiteral("original1")));
}

TEST_F(AdminSeguranca, AlteracaoGuardaRecuperacaoECriacao) {
  const QString codigo = seg::criar_senha_com_recuperacao(QStringLiteral("original1"));
  Json j = arquivo();
  // Old fixed times make the update visible; real ones could fall within the same second and look
  // unchanged.
  j["criado_em"] = "2020-01-01T00:00:00";
  j["atualizado_em"] = "2020-01-01T00:00:00";
  j["anotacao"] = "alheia";
  gravar(j);

  const QByteArray antes = bytes();
  try {
    seg::alterar_senha(QStringLiteral("errada1"), QStringLiteral("outra123"));
    ADD_FAILURE() << "a senha atual errada foi aceita";
  } catch (const seg::SegurancaErro& e) {
    EXPECT_EQ(e.mensagem(), QStringLiteral("Senha atual incorreta."));
  }
  EXPECT_EQ(bytes(), antes);

  seg::alterar_senha(QStringLiteral("original1"), QStringLiteral("outra123"));
  const Json depois = arquivo();
  EXPECT_EQ(depois["recuperacao_hash"], j["recuperacao_hash"]);
  EXPECT_EQ(depois["recuperacao_salt"], j["recuperacao_salt"]);
  EXPECT_EQ(depois["criado_em"], "2020-01-01T00:00:00");
  const QString atualizado = QString::fromStdString(depois["atualizado_em"].get<std::string>());
  EXPECT_NE(atualizado, QStringLiteral("2020-01-01T00:00:00"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
                  .match(atualizado)
                  .hasMatch());
  EXPECT_FALSE(depois.contains("anotacao"));  // a new password writes a new file
  EXPECT_TRUE(seg::verificar_senha(QStringLiteral("outra123")));
  EXPECT_TRUE(seg::verificar_codigo_recuperacao(codigo));

  // A new code keeps the file's other keys; a password set without preserving drops the code.
  Json com_extra = depois;
  com_extra["anotacao"] = "alheia";
  gravar(com_extra);
  seg::gerar_codigo_recuperacao();
  EXPECT_EQ(arquivo()["anotacao"], "alheia");
  // Passing false discards the recovery record, yet the creation time still carries over from the
  // existing file.
  seg::definir_senha(QStringLiteral("terceira1"), false);
  EXPECT_FALSE(seg::recuperacao_configurada());
  EXPECT_EQ(arquivo()["criado_em"], "2020-01-01T00:00:00");
}

TEST_F(AdminSeguranca, SoArquivoAusenteSignificaSemSenha) {
  EXPECT_EQ(seg::situacao_arquivo().estado, seg::EstadoArquivo::Ausente);
  EXPECT_FALSE(seg::senha_configurada());
  EXPECT_FALSE(seg::recuperacao_configurada());
  EXPECT_FALSE(seg::verificar_senha(QStringLiteral("qualquer1")));
  // Queries alone must not create the file, or the absent state would be lost.
  EXPECT_FALSE(QFile::exists(caminho_));

  const QString codigo = seg::criar_senha_com_recuperacao(QStringLiteral("segredo1"));
  const Json base = arquivo();
  ASSERT_EQ(seg::situacao_arquivo().estado, seg::EstadoArquivo::Valido);

  // Builds a copy of the valid record with one key changed, so each case has a single defect. A
  // discarded value serves as the marker for removing the key, leaving every ordinary JSON value
  // usable as a replacement.
  const auto com = [&base](const char* chave, Json valor) {
    Json j = base;
    if (valor.is_discarded())
      j.erase(chave);
    else
      j[chave] = std::move(valor);
    return QByteArray::fromStdString(j.dump(2));
  };
  const Json apagar(Json::value_t::discarded);
  const QByteArray texto = QByteArray::fromStdString(base.dump(2));
  const QString ilegivel = QStringLiteral("o registro da senha não pode ser decodificado");
  const struct {
    const char* nome;
    std::optional<QByteArray> conteudo;  // nothing: a folder in the file's place
    QString causa;
  } casos[] = {
      {"pasta no lugar do arquivo", std::nullopt, "o caminho é uma pasta, não um arquivo"},
      {"arquivo vazio", QByteArray(), "o conteúdo não é JSON válido"},
      {"JSON cortado", texto.left(texto.size() / 2), "o conteúdo não é JSON válido"},
      {"lista JSON", QByteArray("[\"salt\", \"hash\"]"), "o conteúdo não é um objeto JSON"},
      {"hash com Base64 inválido", com("hash", "@@não-base64@@"), ilegivel},
      {"hash de tamanho errado", com("hash", QByteArray(16, 'x').toBase64().toStdString()),
       ilegivel},
      {"salt sem hash", com("hash", apagar),
       "o registro da senha está incompleto (falta \"hash\")"},
      {"salt que não é texto", com("salt", 12345), ilegivel},
      {"código de recuperação ilegível", com("recuperacao_salt", "!!"),
       "o registro do código de recuperação não pode ser decodificado"},
      {"iterações negativas", com("iteracoes", -5),
       "o número de iterações do registro da senha é inválido"},
      {"outro algoritmo", com("algoritmo", "MD5"),
       QStringLiteral("o algoritmo registrado não é %1").arg(seg::ALGORITMO)},
  };
  const QString prefixo = QStringLiteral("O arquivo de segurança administrativa está danificado");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // QFile::remove does not delete a folder and the first case leaves one at this path, so both
    // removals are needed before the next case can write its file.
    QFile::remove(caminho_);
    QDir(caminho_).removeRecursively();
    if (c.conteudo)
      gravar(*c.conteudo);
    else
      ASSERT_TRUE(QDir().mkpath(caminho_));

    const seg::SituacaoArquivo s = seg::situacao_arquivo();
    EXPECT_EQ(s.estado, seg::EstadoArquivo::Danificado);
    EXPECT_TRUE(s.mensagem.startsWith(prefixo + ": " + c.causa + ".\n"))
        << s.mensagem.toStdString();
    EXPECT_TRUE(s.mensagem.contains(QDir::toNativeSeparators(caminho_)));
    EXPECT_TRUE(s.mensagem.contains(QStringLiteral("cópia de segurança")));
    EXPECT_TRUE(seg::senha_configurada());  // never offered as a fresh installation
    EXPECT_FALSE(seg::verificar_senha(QStringLiteral("segredo1")));
    // Access is denied even in the cases where the damage lies in the password fields and the
    // recovery record itself is intact.
    EXPECT_FALSE(seg::verificar_codigo_recuperacao(codigo));

    // Where a writer asks for the current password or the code, it gets the right one, so the
    // damaged file is the only reason to refuse. The prefix check below confirms that reason.
    const std::function<void()> escritas[] = {
        [] { seg::definir_senha(QStringLiteral("invasor1")); },
        [] { seg::definir_senha(QStringLiteral("invasor1"), false); },
        [] { seg::criar_senha_com_recuperacao(QStringLiteral("invasor1")); },
        [] { seg::alterar_senha(QStringLiteral("segredo1"), QStringLiteral("invasor1")); },
        [] { seg::gerar_codigo_recuperacao(); },
        [&] { seg::redefinir_senha_com_recuperacao(codigo, QStringLiteral("invasor1")); },
    };
    for (const auto& escrever : escritas) {
      try {
        escrever();
        ADD_FAILURE() << "um arquivo danificado foi aceito";
      } catch (const seg::SegurancaErro& e) {
        EXPECT_TRUE(e.mensagem().startsWith(prefixo)) << e.mensagem().toStdString();
      }
    }
    // After all six attempts the damaged content must be byte for byte what was planted, so it can
    // still be examined or recovered.
    if (c.conteudo)
      EXPECT_EQ(bytes(), *c.conteudo);
    else
      EXPECT_TRUE(QFileInfo(caminho_).isDir());
  }
}

}  // namespace
}  // namespace korva
