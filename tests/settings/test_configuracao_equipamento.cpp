// The indicator's local mirror on real files: created on first load without moving the link's
// scale, kept as the operator left it when broken, and the link's decimal places changed only by
// an explicit save of the configuration window.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "settings/configuracao_equipamento.h"

namespace korva::configuracao_equipamento {
namespace {

QByteArray ler(const QString& p) {
  QFile f(p);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void escrever(const QString& p, const QByteArray& conteudo) {
  QFile f(p);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(conteudo);
}

std::vector<std::string> chaves(const Json& j) {
  std::vector<std::string> r;
  for (const auto& [k, v] : j.items()) r.push_back(k);
  return r;
}

const QDateTime AGORA(QDate(2026, 8, 11), QTime(14, 3, 7));

class Configuracao : public ::testing::Test {
 protected:
  void SetUp() override {
    definir_relogio([] { return AGORA; });
  }
  void TearDown() override { definir_relogio({}); }
  QTemporaryDir tmp;
  const QString config = tmp.filePath("configuracao_equipamento.json");
  const QString link = tmp.filePath("comunicacao_n1500.json");
};

// A missing file is created with the fifteen keys; its decimal places follow the link settings
// when they hold a valid count, and the link file is never touched by it.
TEST_F(Configuracao, PrimeiraLeituraCriaOArquivoSemMudarAEscalaDaLeitura) {
  struct Caso {
    const char* link;  // nullptr: no link file
    int casas;
  } casos[] = {
      {R"({"porta": "COM3", "casas_decimais": "1"})", 1},
      {R"({"casas_decimais": 3})", 3},
      {R"({"casas_decimais": "7"})", 2},
      {R"({"casas_decimais": "1,5"})", 2},
      {R"(["casas_decimais"])", 2},
      {nullptr, 2},
  };
  for (const Caso& c : casos) {
    QFile::remove(config);
    QFile::remove(link);
    if (c.link) escrever(link, c.link);
    const QByteArray link_antes = ler(link);

    const Json lida = carregar_configuracao(config, link);
    EXPECT_EQ(lida["casas_decimais"], c.casas) << (c.link ? c.link : "sem arquivo");
    const std::optional<Json> gravada = ler_objeto_json(config);
    ASSERT_TRUE(gravada);
    EXPECT_EQ(chaves(*gravada), chaves(CONFIG_PADRAO()));
    EXPECT_EQ((*gravada)["casas_decimais"], c.casas);
    EXPECT_EQ((*gravada)["ultima_alteracao"], "11/08/2026 14:03:07");
    EXPECT_TRUE(ler(config).contains("\n    \"identificacao\": \"PRENSA KDX\""));  // four spaces
    EXPECT_EQ(ler(link), link_antes);
    EXPECT_EQ(QFile::exists(link), c.link != nullptr);
  }
}

TEST_F(Configuracao, ArquivoQuebradoDaOsPadroesEFicaComoEstava) {
  for (const QByteArray& conteudo : {QByteArray("{\"capacidade_tf\": "), QByteArray("[1, 2]")}) {
    escrever(config, conteudo);
    EXPECT_EQ(carregar_configuracao(config, link), CONFIG_PADRAO());
    EXPECT_EQ(ler(config), conteudo);
  }
}

// Keys beyond the fifteen survive a load and a save by the writers that start from the loaded
// record; the decimal places are stored as a whole number 0..3.
TEST_F(Configuracao, ChavesExtrasFicamECasasSaoLimitadas) {
  escrever(config, R"({"capacidade_tf": 70, "casas_decimais": 7, "calibracao_classe": "0,5"})");
  Json c = carregar_configuracao(config, link);
  EXPECT_EQ(c["capacidade_tf"], 70);
  EXPECT_EQ(c["calibracao_classe"], "0,5");
  EXPECT_EQ(mascara_casas(casas_decimais(c)), "0,000");

  struct {
    Json casas;
    int gravadas;
  } casos[] = {{7, 3}, {-1, 0}, {"1", 1}, {"abc", 2}, {1.9, 1}};
  for (const auto& k : casos) {
    c["casas_decimais"] = k.casas;
    const Json r = salvar_configuracao(c, CasasNaComunicacao::Manter, config, link);
    EXPECT_EQ(r["casas_decimais"], k.gravadas) << k.casas.dump();
    EXPECT_EQ((*ler_objeto_json(config))["casas_decimais"], k.gravadas);
    EXPECT_EQ((*ler_objeto_json(config))["calibracao_classe"], "0,5");
  }
}

// Only the window's explicit save moves the link's decimal places; every other key of the link
// file stays, and a missing link file is not created.
TEST_F(Configuracao, SoOSalvarDaJanelaCopiaAsCasasParaALigacao) {
  escrever(link, R"({"porta": "COM3", "baudrate": "9600", "casas_decimais": "1"})");
  Json c = carregar_configuracao(config, link);
  ASSERT_EQ(c["casas_decimais"], 1);
  c["casas_decimais"] = 0;
  salvar_configuracao(c, CasasNaComunicacao::Manter, config, link);
  EXPECT_EQ((*ler_objeto_json(link))["casas_decimais"], "1");

  salvar_configuracao(c, CasasNaComunicacao::Copiar, config, link);
  const Json l = *ler_objeto_json(link);
  EXPECT_EQ(l["casas_decimais"], 0);
  EXPECT_EQ(l["porta"], "COM3");
  EXPECT_EQ(l["baudrate"], "9600");

  QFile::remove(link);
  salvar_configuracao(c, CasasNaComunicacao::Copiar, config, link);
  EXPECT_FALSE(QFile::exists(link));
}

TEST_F(Configuracao, FalhaAoGravarChegaAoChamadorEOArquivoFica) {
  escrever(config, R"({"identificacao": "P1"})");
  // A folder where the temporary file would go cannot be replaced, not even by root.
  const QString bloqueado = tmp.filePath("pasta.json");
  ASSERT_TRUE(QDir().mkpath(bloqueado));
  EXPECT_THROW(salvar_configuracao(CONFIG_PADRAO(), CasasNaComunicacao::Copiar, bloqueado, link),
               ErroConfiguracao);
  EXPECT_EQ(ler(config), R"({"identificacao": "P1"})");
}

// The ways the file is found broken in the field. Every writer that starts from the loaded
// record refuses to replace such a file; the laboratory's values and the link's scale stay.
const struct {
  const char* nome;
  QByteArray conteudo;
  const char* causa;
} ILEGIVEIS[] = {
    {"truncado", R"({"casas_decimais": 1, "in_kil": 107.35, "acall": 0.4, "resp)",
     "o conteúdo não é JSON válido"},
    {"UTF-8 inválido", "{\"responsavel\": \"Jo\xe3o\", \"casas_decimais\": 1}",
     "o conteúdo não é JSON válido"},
    {"vírgula sobrando", R"({"casas_decimais": 1, "in_kil": 107.35,})",
     "o conteúdo não é JSON válido"},
    {"não é objeto", R"([{"casas_decimais": 1}])", "o conteúdo não é um objeto JSON"},
};

TEST_F(Configuracao, ArquivoIlegivelNuncaESobrescritoPorQuemPartiuDosPadroes) {
  for (const auto& c : ILEGIVEIS) {
    SCOPED_TRACE(c.nome);
    escrever(config, c.conteudo);
    escrever(link, R"({"porta": "COM3", "casas_decimais": "1"})");
    const Carregado<Json> lida = ler_configuracao(config, link);
    EXPECT_EQ(lida.dados, CONFIG_PADRAO());
    ASSERT_TRUE(lida.ilegivel);
    EXPECT_EQ(lida.ilegivel->causa, c.causa);
    EXPECT_EQ(lida.ilegivel->mensagem(),
              QStringLiteral("O arquivo configuracao_equipamento.json não pôde ser lido: %1.")
                  .arg(c.causa));
    for (const CasasNaComunicacao casas : {CasasNaComunicacao::Manter, CasasNaComunicacao::Copiar})
      EXPECT_THROW(salvar_configuracao(lida.dados, casas, config, link), ErroConfiguracao);
    EXPECT_EQ(ler(config), c.conteudo);
    EXPECT_EQ(ler(link), R"({"porta": "COM3", "casas_decimais": "1"})");
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 2);
  }
  escrever(config, R"({"identificacao": "P1"})");
  EXPECT_FALSE(ler_configuracao(config, link).ilegivel);
}

// The window's confirmed save keeps the original beside itself first, then writes; a readable
// file needs no copy.
TEST_F(Configuracao, SubstituirGuardaOOriginalAntesDeGravar) {
  for (const auto& c : ILEGIVEIS) {
    SCOPED_TRACE(c.nome);
    QDir(tmp.path()).removeRecursively();
    QDir().mkpath(tmp.path());
    escrever(config, c.conteudo);
    escrever(link, R"({"casas_decimais": "1"})");
    Json nova = CONFIG_PADRAO();
    nova["casas_decimais"] = 1;
    nova["in_kil"] = 107.35;
    const ResultadoSubstituicao r =
        substituir_configuracao(nova, CasasNaComunicacao::Copiar, config, link);
    EXPECT_EQ(r.copia, config + ".20260811-140307.corrompido");
    EXPECT_EQ(ler(r.copia), c.conteudo);
    EXPECT_EQ(*ler_objeto_json(config), r.gravado);
    EXPECT_EQ(r.gravado["in_kil"], 107.35);
    EXPECT_EQ((*ler_objeto_json(link))["casas_decimais"], 1);
  }
  // Readable now: saved with no copy.
  const ResultadoSubstituicao r =
      substituir_configuracao(CONFIG_PADRAO(), CasasNaComunicacao::Manter, config, link);
  EXPECT_TRUE(r.copia.isEmpty());
  EXPECT_EQ(QDir(tmp.path()).entryList({"*.corrompido"}, QDir::Files).size(), 1);

  // A copy of that name is already there (a second save within the same second): nothing is
  // written and that copy is not touched.
  escrever(config, "{");
  escrever(config + ".20260811-140307.corrompido", "antiga");
  EXPECT_THROW(substituir_configuracao(CONFIG_PADRAO(), CasasNaComunicacao::Copiar, config, link),
               ErroConfiguracao);
  EXPECT_EQ(ler(config), "{");
  EXPECT_EQ(ler(config + ".20260811-140307.corrompido"), "antiga");
}

TEST(ConfiguracaoTextos, ResumosMascarasENumeros) {
  Json c = CONFIG_PADRAO();
  EXPECT_EQ(resumo_configuracao(c),
            "PRENSA KDX  |  100 tf  |  IN.HI: 110,00 tf  |  4–20 mA  |  DP.POS: 0,00");
  EXPECT_EQ(resumo_configuracao_home(c),
            "PRENSA KDX   |   100 tf   |   IN.HI 110,00 tf   |   4–20 mA   |   DP.POS 0,00");
  c["identificacao"] = "  ";
  c["casas_decimais"] = 3;
  c["in_kil"] = 75;
  c["capacidade_tf"] = 70.9;
  EXPECT_EQ(resumo_configuracao_home(c),
            "PRENSA KDX   |   70 tf   |   IN.HI 75,000 tf   |   4–20 mA   |   DP.POS 0,000");
  c["capacidade_tf"] = "x";
  c["in_kil"] = nullptr;
  EXPECT_EQ(resumo_configuracao_home(c),
            "PRENSA KDX   |   -   |   IN.HI - tf   |   4–20 mA   |   DP.POS 0,000");

  for (int casas = 0; casas <= 3; ++casas) EXPECT_EQ(casas_da_mascara(mascara_casas(casas)), casas);
  EXPECT_EQ(mascara_casas(9), "0,000");
  EXPECT_EQ(casas_da_mascara("0"), 0);
  EXPECT_EQ(numero_de_texto("0,01"), 0.01);
  EXPECT_EQ(numero_de_texto(""), std::nullopt);
  EXPECT_EQ(texto_de_numero(Json(75), 3), "75,000");
  EXPECT_EQ(texto_de_numero(Json("abc"), 2), "");
  EXPECT_EQ(sugestao_in_kil(70), 75.0);
  EXPECT_EQ(sugestao_in_kil(150), std::nullopt);
}

}  // namespace
}  // namespace korva::configuracao_equipamento
