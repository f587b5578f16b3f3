// The calibration records and rules: classes of the comparison points, texts, references, the
// records file (appended atomically, an unreadable file kept) and the registration that writes
// both files or neither.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <vector>

#include "settings/calibracao_n1500.h"
#include "settings/configuracao_equipamento.h"

namespace korva {
namespace {

namespace cal = calibracao_n1500;

// Gives an empty array when the file cannot be opened, so an empty result does not prove that the
// file exists.
QByteArray ler(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The parent folder must already exist. A failed ASSERT leaves only this helper and the calling
// test goes on.
void escrever(const QString& caminho, const QByteArray& bytes) {
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

TEST(CalibracaoPontos, ErroClasseETextos) {
  // One comparison: the standard's reading, the indicator's reading, and the texts and class
  // expected from them. An empty class means that none can be given.
  struct Caso {
    double padrao, n1500;
    const char* erro;
    const char* pct;
    std::optional<QString> classe;
  };
  // The error is n1500 minus padrao, and its percentage is taken over padrao: 10.05 gives +0.050
  // and 0.5%. In binary 10.05 - 10.0 comes out slightly above 0.05, so a bare comparison with 0.5
  // would push the point into class 1. Yet 0.510% must already be class 1, so any tolerance has to
  // stay well below 0.01. The 1e-13 row counts as zero, since dividing by it would give an absurd
  // percentage.
  const std::vector<Caso> casos = {
      {10.0, 10.05, "+0,050", "+0,500%", "0,5"},  // the limits belong to their class
      {10.0, 9.95, "-0,050", "-0,500%", "0,5"},
      {10.0, 10.051, "+0,051", "+0,510%", "1"},
      {10.0, 10.1, "+0,100", "+1,000%", "1"},
      {10.0, 9.9, "-0,100", "-1,000%", "1"},
      {10.0, 10.2, "+0,200", "+2,000%", "2"},
      {10.0, 10.3, "+0,300", "+3,000%", "3"},
      {10.0, 10.301, "+0,301", "+3,010%", "fora de classe"},
      {10.0, 8.0, "-2,000", "-20,000%", "fora de classe"},
      {12.34, 12.34, "+0,000", "+0,000%", "0,5"},
      {0.0, 0.012, "+0,012", "-", std::nullopt},  // no relative error, no class
      {1e-13, 0.5, "+0,500", "-", std::nullopt},
  };
  for (const Caso& c : casos) {
    const Json p = cal::criar_ponto(3, "2026-08-11T14:03:27", c.padrao, c.n1500);
    SCOPED_TRACE(c.erro);
    EXPECT_EQ(cal::texto_erro(p["erro_tf"].get<double>()), c.erro);
    // The point stores null where there is no relative error; it becomes nullopt here because the
    // text and class functions take an optional.
    const std::optional<double> pct =
        p["erro_pct"].is_null() ? std::nullopt : std::optional(p["erro_pct"].get<double>());
    EXPECT_EQ(cal::texto_erro_pct(pct), c.pct);
    EXPECT_EQ(cal::classe_iso7500(pct), c.classe);
    // The class stored in the point must equal the one computed again from its percentage, null
    // matching nullopt.
    EXPECT_EQ(p["classe_iso7500"].is_null()
                  ? std::nullopt
                  : std::optional(QString::fromStdString(p["classe_iso7500"].get<std::string>())),
              c.classe);
  }
  // The point's keys, in their order.
  const Json p = cal::criar_ponto(3, "2026-08-11T14:03:27", 10.0, 10.1);
  // Gathered by iteration so that the order of the keys is checked along with their names.
  std::vector<std::string> chaves;
  for (const auto& [k, v] : p.items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"numero", "data_hora", "padrao_tf", "n1500_tf",
                                              "erro_tf", "erro_pct", "classe_iso7500"}));
  EXPECT_EQ(p["numero"], 3);
  // 10.1 - 10.0 is not exactly 0.1 in binary, hence the tolerance.
  EXPECT_NEAR(p["erro_tf"].get<double>(), 0.1, 1e-12);
  EXPECT_EQ(cal::texto_carga(12.3), "12,300");
}

TEST(CalibracaoPontos, ResumoEPiorClasse) {
  // No points is a normal state with its own text, and it has no worst class.
  EXPECT_EQ(cal::resumo_verificacao(Json::array()), "Nenhuma comparação capturada.");
  EXPECT_EQ(cal::pior_classe(Json::array()), std::nullopt);

  Json pontos = Json::array();
  pontos.push_back(cal::criar_ponto(1, "", 10.0, 10.012));  // +0,012 tf, +0,120 %
  pontos.push_back(cal::criar_ponto(2, "", 5.0, 4.98));     // -0,020 tf, -0,400 %
  // Both maxima ignore the sign: the -0.020 of the second point beats the +0.012 of the first and
  // is shown without its minus.
  EXPECT_EQ(cal::resumo_verificacao(pontos),
            "Pontos: 2  ·  Maior diferença absoluta: 0,020 tf  ·  Maior diferença relativa: "
            "0,400%");
  EXPECT_EQ(cal::pior_classe(pontos), "0,5");

  // A standard reading of 0 has no relative error: the relative maximum ignores it.
  pontos.push_back(cal::criar_ponto(3, "", 0.0, 0.004));
  EXPECT_EQ(cal::resumo_verificacao(pontos),
            "Pontos: 3  ·  Maior diferença absoluta: 0,020 tf  ·  Maior diferença relativa: "
            "0,400%");
  Json so_zero = Json::array({cal::criar_ponto(1, "", 0.0, 0.03)});
  // The absolute difference still counts when the standard reads 0; only the relative part has
  // nothing to show.
  EXPECT_EQ(cal::resumo_verificacao(so_zero),
            "Pontos: 1  ·  Maior diferença absoluta: 0,030 tf  ·  Maior diferença relativa: -");
  EXPECT_EQ(cal::pior_classe(so_zero), std::nullopt);

  pontos.push_back(cal::criar_ponto(4, "", 10.0, 10.25));  // 2,5 %
  // The list still holds the zero-reading point, which has no class and is passed over. The new
  // point is 0.25 / 10 = 2.5%, above the limit of 2 and within 3.
  EXPECT_EQ(cal::pior_classe(pontos), "3");
  pontos.push_back(cal::criar_ponto(5, "", 10.0, 9.5));  // 5 %
  // The text for points outside the classes ranks worse than any numbered class.
  EXPECT_EQ(cal::pior_classe(pontos), "fora de classe");
}

TEST(CalibracaoReferencias, LeituraValidacaoEPadroes) {
  // A case has either a pair of references and an empty error, or no pair and a message.
  struct Caso {
    const char* acall;
    const char* acalh;
    std::optional<std::pair<double, double>> refs;
    const char* erro;
  };
  const char* numeros = "Informe valores numéricos válidos para ACALL e ACALH.";
  const char* ordem = "ACALH deve ser maior que ACALL.";
  // Comma and dot both work as the decimal separator and outer spaces are ignored. Equal values
  // are refused because the range would have no width. "inf" and "nan" count as invalid numbers; a
  // nan would also make any order comparison false.
  const std::vector<Caso> casos = {
      {"0", "35", std::pair(0.0, 35.0), ""},     {" 1,5 ", "35,25", std::pair(1.5, 35.25), ""},
      {"-0.5", "2.5", std::pair(-0.5, 2.5), ""}, {"35", "35", std::nullopt, ordem},
      {"40", "35", std::nullopt, ordem},         {"", "35", std::nullopt, numeros},
      {"abc", "35", std::nullopt, numeros},      {"0", "inf", std::nullopt, numeros},
      {"0", "nan", std::nullopt, numeros},       {"0", "1,2,3", std::nullopt, numeros},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.acall) + " / " + c.acalh);
    const cal::ValidacaoReferencias v = cal::validar_referencias(c.acall, c.acalh);
    EXPECT_EQ(v.erro, c.erro);
    // Fatal on purpose: the lines below dereference the optional, which is undefined behaviour
    // when it is empty.
    ASSERT_EQ(v.referencias.has_value(), c.refs.has_value());
    if (c.refs) {
      EXPECT_DOUBLE_EQ(v.referencias->acall, c.refs->first);
      EXPECT_DOUBLE_EQ(v.referencias->acalh, c.refs->second);
    }
  }
  // References are shown with two decimals, while loads and errors use three.
  EXPECT_EQ(cal::texto_referencia(0.0), "0,00");
  EXPECT_EQ(cal::texto_referencia(35.0), "35,00");

  // A stored zero or empty value proposes the default.
  struct Salvo {
    Json config;
    double acall, acalh;
  };
  // Null and text that is not a number fall back to the default as well, but a number stored as
  // text with a comma is read: "40,5" gives 40.5.
  const std::vector<Salvo> salvos = {
      {Json::object(), 0.0, 35.0},
      {{{"acall", 0.0}, {"acalh", 0.0}}, 0.0, 35.0},
      {{{"acall", ""}, {"acalh", ""}}, 0.0, 35.0},
      {{{"acall", nullptr}, {"acalh", "x"}}, 0.0, 35.0},
      {{{"acall", 2.0}, {"acalh", "40,5"}}, 2.0, 40.5},
  };
  for (const Salvo& s : salvos) {
    SCOPED_TRACE(s.config.dump());
    EXPECT_DOUBLE_EQ(cal::referencia_salva(s.config, "acall", cal::ACALL_PADRAO), s.acall);
    EXPECT_DOUBLE_EQ(cal::referencia_salva(s.config, "acalh", cal::ACALH_PADRAO), s.acalh);
  }
}

TEST(CalibracaoRegistro, ChavesDoRegistroEEventos) {
  cal::DadosRegistro d;
  d.inicio = "2026-08-11T14:00:00";
  d.fim = "2026-08-11T14:20:00";
  d.responsavel = "  Zé da Silva ";
  d.porta = "COM3";
  // Holds a key that the record must leave out (acall) and lacks one that it must contain
  // (casas_decimais), so both the selection and the filling-in can be seen.
  d.config_equipamento = {{"identificacao", "PRENSA 1"},
                          {"capacidade_tf", 100.0},
                          {"in_type", "4-20 mA"},
                          {"in_lol", 0.0},
                          {"in_kil", 110.0},
                          {"acall", 9.0}};
  // No indicator reading is passed, which must be stored as null rather than left out; the extra
  // fields follow the fixed ones.
  d.eventos.push_back(cal::criar_evento("acall_confirmado", "2026-08-11T14:05:00", std::nullopt,
                                        {{"referencia_tf", 0.0}}));
  const Json r = cal::montar_registro(d);
  std::vector<std::string> chaves;
  for (const auto& [k, v] : r.items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"tipo", "inicio", "fim", "acall_tf", "acalh_tf",
                                              "responsavel", "porta", "config_equipamento",
                                              "eventos", "verificacao", "observacao"}));
  EXPECT_EQ(r["tipo"], "calibracao_automatica_n1500_assistida");
  EXPECT_EQ(r["responsavel"], "Zé da Silva");
  // Only the chosen keys are copied: acall 9.0 is gone, and the missing number of decimals is
  // filled in as 2.
  EXPECT_EQ(r["config_equipamento"], (Json{{"identificacao", "PRENSA 1"},
                                           {"capacidade_tf", 100.0},
                                           {"in_type", "4-20 mA"},
                                           {"in_lol", 0.0},
                                           {"in_kil", 110.0},
                                           {"casas_decimais", 2}}));
  EXPECT_EQ(r["eventos"][0], (Json{{"evento", "acall_confirmado"},
                                   {"data_hora", "2026-08-11T14:05:00"},
                                   {"pv_n1500_tf", nullptr},
                                   {"referencia_tf", 0.0}}));
  EXPECT_EQ(r["observacao"],
            "Procedimento guiado pelo KDX Korva. ACALL/ACALH e tecla P foram operados manualmente "
            "no painel do N1500.");
}

// Works on a records file inside a subfolder that does not exist at first, so the first append has
// to create it.
class ArquivoRegistros : public ::testing::Test {
 protected:
  QString caminho() const { return dir_.filePath("dados/ajustes_calibracao_n1500.json"); }
  // `erro` is in tf on a standard reading of 10, so the default 0.01 is 0.1% and 0.25 is 2.5%,
  // which is class 3.
  static Json registro(const char* responsavel, double erro = 0.01) {
    cal::DadosRegistro d;
    d.responsavel = responsavel;
    d.verificacao.push_back(cal::criar_ponto(1, "", 10.0, 10.0 + erro));
    return cal::montar_registro(d);
  }
  QTemporaryDir dir_;
};

TEST_F(ArquivoRegistros, AnexaALista) {
  // A missing file reads as an empty list and not as an error.
  EXPECT_EQ(cal::carregar_registros(caminho()), Json::array());
  EXPECT_EQ(cal::pior_classe_ultimo_procedimento(caminho()), std::nullopt);

  // The folder is made; the list written whole, two spaces, UTF-8 as it is.
  cal::anexar_registro(registro("Zé"), caminho());
  // The file was readable this time, so no copy is set aside; the result also carries the list as
  // written, compared with the file below.
  const cal::ResultadoAnexo r = cal::anexar_registro(registro("Ana", 0.25), caminho());
  EXPECT_TRUE(r.copia_preservada.isEmpty());
  const Json lista = cal::carregar_registros(caminho());
  ASSERT_EQ(lista.size(), 2u);
  EXPECT_EQ(lista[0]["responsavel"], "Zé");
  EXPECT_EQ(lista[1]["responsavel"], "Ana");
  EXPECT_EQ(lista, r.registros);
  const QByteArray bytes = ler(caminho());
  EXPECT_TRUE(bytes.startsWith("[\n  {\n    \"tipo\""));
  EXPECT_TRUE(bytes.contains("\"Zé\""));
  EXPECT_EQ(cal::pior_classe_ultimo_procedimento(caminho()), "3");  // the last one: 2,5 %
  // The records file stands alone in the folder: the atomic write leaves no temporary file behind.
  EXPECT_EQ(QDir(dir_.filePath("dados")).entryList(QDir::Files),
            QStringList{"ajustes_calibracao_n1500.json"});
}

TEST_F(ArquivoRegistros, ArquivoIlegivelPreservado) {
  // The copy's name carries the time to the second. A frozen clock makes that name predictable and
  // lets the test force two copies onto the same name.
  cal::definir_relogio([] { return QDateTime(QDate(2026, 8, 11), QTime(14, 3, 27)); });
  struct Caso {
    const char* nome;
    QByteArray conteudo;
  };
  // Valid JSON that is not a list counts as unreadable too, just like a cut list and plain text.
  const std::vector<Caso> casos = {
      {"objeto", "{\"tipo\": \"outro\"}"},
      {"quebrado", "[{\"tipo\": \"calibracao\", "},
      {"texto", "nada a ver"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // With the clock frozen, each case would use the same copy name, so a copy left by the
    // previous case would make this append refuse.
    QDir(dir_.filePath("dados")).removeRecursively();
    QDir().mkpath(dir_.filePath("dados"));
    escrever(caminho(), c.conteudo);
    // Reading it shows no records; appending keeps it whole beside the new list.
    EXPECT_EQ(cal::carregar_registros(caminho()), Json::array());
    const cal::ResultadoAnexo r = cal::anexar_registro(registro("Zé"), caminho());
    EXPECT_EQ(r.copia_preservada, caminho() + ".20260811-140327.corrompido");
    EXPECT_EQ(ler(r.copia_preservada), c.conteudo);
    ASSERT_EQ(cal::carregar_registros(caminho()).size(), 1u);
  }
  // The copy is never overwritten: a second unreadable file within the same second is refused.
  escrever(caminho(), "{}");
  // The last case's copy still holds the name for this second. The append gives up rather than
  // lose either content, and the unreadable file stays where it is.
  EXPECT_THROW(cal::anexar_registro(registro("Zé"), caminho()), cal::ErroRegistroCalibracao);
  EXPECT_EQ(ler(caminho()), "{}");
  // The clock belongs to the module, not to this fixture, so it would stay frozen for later tests.
  cal::definir_relogio({});

  // Something that is not a file at all cannot be copied: nothing is written.
  QDir(dir_.filePath("dados")).removeRecursively();
  // Makes a folder with the very name of the records file.
  QDir().mkpath(caminho());
  try {
    cal::anexar_registro(registro("Zé"), caminho());
    ADD_FAILURE() << "appended over a folder";
  } catch (const cal::ErroRegistroCalibracao& e) {
    EXPECT_TRUE(e.mensagem().contains("ajustes_calibracao_n1500.json")) << e.what();
    EXPECT_TRUE(e.mensagem().contains("Nada foi gravado")) << e.what();
  }
  EXPECT_TRUE(QFileInfo(caminho()).isDir());
}

TEST_F(ArquivoRegistros, GravacaoQueFalhaNaoMexeNoArquivo) {
  cal::anexar_registro(registro("Zé"), caminho());
  const QByteArray antes = ler(caminho());
  // A file-size limit below the new list makes the write fail half-way (root ignores
  // permissions); the signal it raises is ignored so the write just reports the error.
  rlimit original{};
  // The limit applies to the whole process, so the original is kept to be put back afterwards.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
  // Left alone, this signal would end the test program. std::signal returns the previous handler,
  // which is restored below.
  auto* sinal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limite = original;
  // Leaves room for the present file plus 10 bytes, too little for a second record. Only the soft
  // limit is lowered, because an unprivileged process cannot raise a hard limit again.
  limite.rlim_cur = rlim_t(antes.size() + 10);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
  // The outcome is kept in a flag and checked after the limit is restored, since the limit would
  // also hit a test report being written to a file.
  bool falhou = false;
  try {
    cal::anexar_registro(registro("Ana"), caminho());
  } catch (const cal::ErroRegistroCalibracao&) {
    falhou = true;
  }
  setrlimit(RLIMIT_FSIZE, &original);
  std::signal(SIGXFSZ, sinal);
  EXPECT_TRUE(falhou);
  EXPECT_EQ(ler(caminho()), antes);
  // The interrupted write must also clean up its partial file.
  EXPECT_EQ(QDir(dir_.filePath("dados")).entryList(QDir::Files),
            QStringList{"ajustes_calibracao_n1500.json"});
}

// Starts each test from a complete installation: a configuration, a link file and one earlier
// record. The tests then register a second procedure and look at all three.
class Registro : public ::testing::Test {
 protected:
  void SetUp() override {
    c_.registros = dir_.filePath("ajustes_calibracao_n1500.json");
    c_.configuracao = dir_.filePath("configuracao_equipamento.json");
    c_.comunicacao = dir_.filePath("comunicacao_n1500.json");
    Json config = configuracao_equipamento::CONFIG_PADRAO();
    // Three decimals here against the "2" of the link file, so one overwriting the other would
    // show. The unknown key checks that registration keeps what it does not know.
    config["casas_decimais"] = 3;
    config["extra"] = "mantido";
    ASSERT_TRUE(gravar_json_atomico(c_.configuracao, config, 4));
    escrever(c_.comunicacao, "{\n  \"porta\": \"COM3\",\n  \"casas_decimais\": \"2\"\n}");
    // With one record already there, success gives two and a failure has real content to preserve.
    cal::anexar_registro(registro(), c_.registros);
  }
  // The references differ from the defaults of 0 and 35, so finding 0.5 and 40 in the
  // configuration proves that they came from the record.
  static Json registro() {
    cal::DadosRegistro d;
    d.acall_tf = 0.5;
    d.acalh_tf = 40.0;
    d.responsavel = "Zé";
    return cal::montar_registro(d);
  }
  QTemporaryDir dir_;
  cal::CaminhosRegistro c_;
};

TEST_F(Registro, GravaOsDoisArquivosSemMoverAsCasasDoLink) {
  const QByteArray link = ler(c_.comunicacao);
  const cal::ResultadoRegistro r = cal::registrar_procedimento(registro(), QDate(2026, 8, 11), c_);
  // Loaded again from disk, so the comparison shows that the returned configuration is what was
  // really saved.
  const Json config =
      configuracao_equipamento::carregar_configuracao(c_.configuracao, c_.comunicacao);
  EXPECT_EQ(config, r.config_salva);
  EXPECT_EQ(config["acall"], 0.5);
  EXPECT_EQ(config["acalh"], 40.0);
  EXPECT_EQ(config["responsavel"], "Zé");
  // The date given by the caller is stored as day/month/year text.
  EXPECT_EQ(config["ultima_calibracao"], "11/08/2026");
  EXPECT_EQ(config["casas_decimais"], 3);
  EXPECT_EQ(config["extra"], "mantido");
  // This one comes from the running clock, so the test can only ask that it is filled in.
  EXPECT_FALSE(config["ultima_alteracao"].get<std::string>().empty());
  EXPECT_EQ(ler(c_.comunicacao), link);  // the link's decimals are the indicator's
  EXPECT_EQ(cal::carregar_registros(c_.registros).size(), 2u);
  EXPECT_EQ(r.registros.size(), 2u);
}

TEST_F(Registro, FalhaDeixaOsDoisArquivosComoEstavam) {
  // Snapshots of both files, compared byte by byte after each kind of failure.
  const QByteArray registros = ler(c_.registros);
  const QByteArray config = ler(c_.configuracao);

  // The configuration cannot be written (its folder is a file): the record appended first is
  // taken back, so trying again records the procedure once.
  cal::CaminhosRegistro sem_pasta = c_;
  escrever(dir_.filePath("arquivo"), "x");
  sem_pasta.configuracao = dir_.filePath("arquivo/configuracao_equipamento.json");
  EXPECT_THROW(cal::registrar_procedimento(registro(), QDate(2026, 8, 11), sem_pasta),
               cal::ErroRegistroCalibracao);
  EXPECT_EQ(ler(c_.registros), registros);

  // A configuration that cannot be read is not replaced by the defaults.
  escrever(c_.configuracao, "{ quebrado");
  EXPECT_THROW(cal::registrar_procedimento(registro(), QDate(2026, 8, 11), c_),
               cal::ErroRegistroCalibracao);
  EXPECT_EQ(ler(c_.registros), registros);
  EXPECT_EQ(ler(c_.configuracao), "{ quebrado");
  // The configuration must be valid again, or the next failure would come from it and not from the
  // records.
  escrever(c_.configuracao, config);

  // The records cannot be written (a folder in their place): the configuration is untouched.
  QFile::remove(c_.registros);
  QDir().mkpath(c_.registros);
  EXPECT_THROW(cal::registrar_procedimento(registro(), QDate(2026, 8, 11), c_),
               cal::ErroRegistroCalibracao);
  EXPECT_EQ(ler(c_.configuracao), config);

  // A file that was not there before the failing registration is not left behind.
  QDir(c_.registros).removeRecursively();
  // The path that cannot hold a configuration is used again, this time with no records file
  // beforehand. Taking the record back therefore means deleting the new file, not restoring old
  // content.
  EXPECT_THROW(cal::registrar_procedimento(registro(), QDate(2026, 8, 11), sem_pasta),
               cal::ErroRegistroCalibracao);
  // Asks for existence because ler would return the same empty bytes for an empty file left
  // behind.
  EXPECT_FALSE(QFileInfo::exists(c_.registros));
}

}  // namespace
}  // namespace korva
