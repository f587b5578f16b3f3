// The cloud's small helpers: the curve reduction, the report's encoding, the UTC time text and
// the identifiers.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <clocale>
#include <set>

#include "cloud/cloud_util.h"

namespace korva::cloud {
namespace {

// A curve of `n` points of strength 1.0, with `pico` (when not negative) at 50.0.
Json curva(int n, int pico = -1) {
  // A negative pico never equals an index, so the curve stays flat at 1.0. Starting from an array
  // makes n = 0 give an empty list, not null.
  Json r = Json::array();
  for (int i = 0; i < n; ++i) r.push_back({{"i", i}, {"resistencia_mpa", i == pico ? 50.0 : 1.0}});
  return r;
}

std::vector<int> indices(const Json& pontos) {
  // Reads both shapes used by the cases: objects yield their "i" field and bare numbers yield
  // themselves, so one comparison shows which original positions survived.
  std::vector<int> r;
  for (const Json& p : pontos) r.push_back(p.is_object() ? p["i"].get<int>() : p.get<int>());
  return r;
}

TEST(CloudUtil, ReducaoDePontos) {
  Json nao_numerico = curva(5, 3);
  // The 50.0 at index 3 stays, yet one text value at index 1 is enough to cancel the peak search,
  // leaving the plain spacing 0, 2, 4.
  nao_numerico[1]["resistencia_mpa"] = "alta";
  Json nulos = Json::array();
  for (int i = 0; i < 5; ++i) nulos.push_back({{"i", i}, {"resistencia_mpa", nullptr}});
  Json empate = curva(5);
  empate[1]["resistencia_mpa"] = 9.0;
  empate[3]["resistencia_mpa"] = 9.0;
  // Unlike text, a missing field only counts as 0, so the peak at 3 is still found.
  Json sem_campo = curva(5, 3);
  sem_campo[0].erase("resistencia_mpa");
  Json numeros = Json::array();
  for (int i = 0; i < 6; ++i) numeros.push_back(i);

  // With 5 points and a limit of 3 the step is (5 - 1) / (3 - 1) = 2, giving 0, 2, 4. A peak
  // outside that set replaces an inner neighbour, never an end: a peak at 3 gives 0, 3, 4.
  const struct {
    const char* nome;
    Json pontos;
    int limite;
    std::vector<int> esperado;
  } casos[] = {
      {"pico entre os espaçados", curva(5, 2), 3, {0, 2, 4}},
      {"pico fora dos espaçados", curva(5, 3), 3, {0, 3, 4}},
      {"pico antes do meio", curva(5, 1), 3, {0, 1, 4}},
      {"pico no último", curva(5, 4), 3, {0, 2, 4}},
      {"empate: o primeiro", empate, 3, {0, 1, 4}},
      {"valor não numérico: sem pico", nao_numerico, 3, {0, 2, 4}},
      {"nulos contam 0", nulos, 3, {0, 2, 4}},
      {"campo ausente conta 0", sem_campo, 3, {0, 3, 4}},
      // step 2.5 and 1.5: ties round to the even neighbour (2, not 3; 2, not 1)
      {"meio arredonda para o par (2,5)", numeros, 3, {0, 2, 5}},
      {"meio arredonda para o par (1,5)", Json::array({0, 1, 2, 3}), 3, {0, 2, 3}},
      {"limite abaixo de 3 vale 3", curva(5, 3), 1, {0, 3, 4}},
      {"cabem todos", curva(3, 1), 3, {0, 1, 2}},
      {"vazio", Json::array(), 400, {}},
      {"não é lista", Json::object(), 400, {}},
      {"ausente", Json(), 400, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(indices(reduzir_pontos(c.pontos, c.limite)), c.esperado);
  }
}

TEST(CloudUtil, MilPontosParaQuatrocentosGuardamOPico) {
  // The peak sits at index 0, which the spacing keeps anyway, so this result is the pure spacing
  // and serves as the baseline below. The call also relies on the default limit being 400.
  const Json espacados = reduzir_pontos(curva(1000, 0));
  ASSERT_EQ(espacados.size(), 400u);
  const std::vector<int> base = indices(espacados);
  EXPECT_EQ(base.front(), 0);
  EXPECT_EQ(base.back(), 999);
  EXPECT_EQ(std::set<int>(base.begin(), base.end()).size(), 400u);
  EXPECT_TRUE(std::is_sorted(base.begin(), base.end()));
  // These two preconditions give the second half its meaning: if 997 were already among the spaced
  // points, no replacement would be tested.
  ASSERT_NE(std::find(base.begin(), base.end(), 996), base.end());
  ASSERT_EQ(std::find(base.begin(), base.end(), 997), base.end());

  // The peak at 997 is not one of the evenly spaced: it goes in and 996 gives way.
  const std::vector<int> r = indices(reduzir_pontos(curva(1000, 997)));
  ASSERT_EQ(r.size(), 400u);
  EXPECT_NE(std::find(r.begin(), r.end(), 997), r.end());
  EXPECT_EQ(std::find(r.begin(), r.end(), 996), r.end());
  EXPECT_EQ(r.front(), 0);
  EXPECT_EQ(r.back(), 999);
  std::vector<int> esperado = base;
  // The step is 999 / 399, about 2.504, so the last but one position is 999 - 2.504 = 996.496,
  // rounded to 996. Only that slot may change.
  esperado[esperado.size() - 2] = 997;
  EXPECT_EQ(r, esperado);
}

TEST(CloudUtil, RelatorioPdfEmBase64SoQuandoServe) {
  QTemporaryDir d;
  // The QFile closes when the lambda returns, which flushes the bytes before the encoder opens the
  // path.
  const auto arquivo = [&d](const char* nome, const QByteArray& conteudo) {
    const QString c = d.filePath(nome);
    QFile f(c);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    return c;
  };
  // The header takes 9 bytes, so the padding brings the file to exactly 1048576, the largest size
  // accepted; the table below adds one byte and expects an empty result.
  QByteArray exato = "%PDF-1.4\n" + QByteArray(1048576 - 9, '\x01');
  ASSERT_EQ(exato.size(), 1048576);
  const QString cheio = arquivo("cheio.pdf", exato);
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(codificar_relatorio_pdf(cheio))),
            exato);
  EXPECT_EQ(codificar_relatorio_pdf(arquivo("pequeno.pdf", "%PDF")), "JVBERg==");

  const QString ilegivel = arquivo("trancado.pdf", "%PDF-1.4 ...");
  // The content starts with %PDF, so only the removed permissions can cause the refusal. Root
  // bypasses them, hence the empty path used for that user in the table.
  QFile::setPermissions(ilegivel, QFileDevice::Permissions());
  const struct {
    const char* nome;
    QString caminho;
  } vazios[] = {
      {"um byte a mais", arquivo("grande.pdf", exato + "x")},
      {"não começa com %PDF", arquivo("texto.pdf", "PDF-1.4 mas não")},
      {"vazio", arquivo("vazio.pdf", "")},
      {"ausente", d.filePath("nao_existe.pdf")},
      {"caminho vazio", QString()},
      {"pasta", d.path()},
      {"sem permissão de leitura", geteuid() == 0 ? QString() : ilegivel},
  };
  for (const auto& c : vazios) EXPECT_EQ(codificar_relatorio_pdf(c.caminho), "") << c.nome;
}

TEST(CloudUtil, HoraUtcIndependenteDoIdioma) {
  // Copied into a string because a later setlocale call may overwrite the returned buffer.
  const std::string antigo = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "pt_BR.UTF-8");  // absent locales leave C: the check still holds
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  // The text holds whole seconds: 12:00:05.900 reads back as 12:00:05, earlier than an exact start
  // time. The one-second margin absorbs that.
  const QDateTime antes = QDateTime::currentDateTimeUtc().addSecs(-1);
  const QString t = QString::fromStdString(agora_iso());
  const QDateTime depois = QDateTime::currentDateTimeUtc().addSecs(1);
  QLocale::setDefault(QLocale::c());
  std::setlocale(LC_ALL, antigo.c_str());

  EXPECT_TRUE(
      QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$").match(t).hasMatch())
      << t.toStdString();
  const QDateTime lido = QDateTime::fromString(t, Qt::ISODate);
  EXPECT_EQ(lido.timeSpec(), Qt::UTC);
  EXPECT_GE(lido, antes);
  EXPECT_LE(lido, depois);
}

TEST(CloudUtil, IdentificadoresAleatoriosV4) {
  // Without dashes, a UUID is 12 + 1 + 3 + 1 + 15 = 32 hex digits; the 13th is the version, 4, and
  // the 17th carries the variant, 8 to b.
  const QRegularExpression forma("^(test|evt)_[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$");
  std::set<std::string> vistos;
  for (int i = 0; i < 500; ++i) {
    for (const std::string& id : {novo_id_teste(), novo_id_evento()}) {
      EXPECT_TRUE(forma.match(QString::fromStdString(id)).hasMatch()) << id;
      vistos.insert(id);
    }
  }
  // 500 rounds of two identifiers; any repeat would shrink the set.
  EXPECT_EQ(vistos.size(), 1000u);
  // The pattern accepts either prefix, so these checks tie each one to its function. Searching
  // with rfind from position 0 can match only at the start.
  EXPECT_EQ(novo_id_teste().rfind("test_", 0), 0u);
  EXPECT_EQ(novo_id_evento().rfind("evt_", 0), 0u);
}

}  // namespace
}  // namespace korva::cloud
