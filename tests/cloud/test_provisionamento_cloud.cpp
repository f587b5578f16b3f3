// What a sign-in's provisioning does to the files of the data folder and to the session: known
// fields merged over the local ones (a null never overwrites), and the things the cloud never
// decides for this bench kept as they are: the indicator's decimal places and calibration, the
// paths of files of this computer, the identity of a press registered here, and a file the
// program cannot read.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "base/arquivo_json.h"
#include "base/caminhos.h"
#include "cloud/provisionamento_cloud.h"
#include "press/hardware_n1500.h"
#include "run/sessao.h"
#include "settings/configuracao_equipamento.h"
#include "settings/perfil_empresa.h"
#include "settings/perfil_equipamento.h"

namespace korva {
namespace {

namespace ce = configuracao_equipamento;
namespace pe = perfil_empresa;
namespace pc = provisionamento_cloud;

const Json PRENSA_LOCAL = {{"fabricante", "KDX Zezadodid"},
                           {"modelo", "TRL 100t"},
                           {"capacidade_tf", 100.0},
                           {"numero_serie", "KDX-0001"},
                           {"local_instalacao", "Sala 1"}};

class Provisionamento : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data folder is fixed once per process; each test starts it empty.
    static QTemporaryDir dados;
    qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
    pasta_ = dados.path();
    ASSERT_EQ(caminhos::PASTA_DADOS(), pasta_);
    for (const QString& f : QDir(pasta_).entryList(QDir::Files)) QFile::remove(pasta_ + "/" + f);
    QObject::connect(&sessao_, &Sessao::equipamento_alterado,
                     [this](OrigemAlteracao o) { origens_.push_back(o); });
    QObject::connect(&sessao_, &Sessao::empresa_alterada,
                     [this](OrigemAlteracao o) { origens_.push_back(o); });
  }

  // The link settings with one decimal and a configuration with one decimal and a calibration.
  void bancada_com_uma_casa() {
    Json link = CONFIG_PADRAO;
    link["casas_decimais"] = 1;
    ASSERT_TRUE(gravar_json_atomico(caminho_config_n1500(), link));
    ce::salvar_configuracao(Json{{"casas_decimais", 1},
                                 {"acall", 0.5},
                                 {"acalh", 36.0},
                                 {"responsavel", "Técnico local"},
                                 {"ultima_calibracao", "01/12/2026"}},
                            ce::CasasNaComunicacao::Manter);
  }

  QByteArray conteudo(const QString& caminho) const {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static Json ler(const QString& caminho) {
    return ler_arquivo_json(caminho).objeto.value_or(Json());
  }

  QString pasta_;
  Sessao sessao_;
  std::vector<OrigemAlteracao> origens_;
};

TEST_F(Provisionamento, MesclaSoOQueVeioEConhece) {
  struct Caso {
    const char* nome;
    Json provisioning;
    bool empresa, prensa, config;  // which members are saved
    std::function<void()> conferir;
  };
  const std::vector<Caso> casos = {
      {"não é um objeto", Json::array({1, 2}), false, false, false, [] {}},
      {"membros vazios ou não objetos",
       {{"company", Json::object()}, {"equipment", "TRL"}, {"equipment_config", nullptr}},
       false,
       false,
       false,
       [] {}},
      {"só a configuração",
       {{"equipment_config", {{"in_kil", 220.0}, {"f_func", "PKOLD — PEAK HOLD"}}}},
       false,
       false,
       true,
       [] {
         const Json c = ler(ce::caminho_configuracao());
         EXPECT_EQ(c["in_kil"], 220.0);
         EXPECT_EQ(c["f_func"], "PKOLD — PEAK HOLD");
         EXPECT_EQ(c["unidade"], "tf");  // a local field the cloud did not send
       }},
      {"nulos não apagam e chaves estranhas são ignoradas",
       {{"equipment",
         {{"numero_serie", nullptr},
          {"local_instalacao", nullptr},
          {"observacoes", "Revisada"},
          {"cor", "azul"}}},
        {"company", {{"nome_fantasia", "Concreteira Boa Obra"}, {"cnpj", nullptr}, {"x", 1}}}},
       true,
       true,
       false,
       [] {
         const Json p = ler(caminho_perfil_equipamento());
         EXPECT_EQ(p["numero_serie"], "KDX-0001");
         EXPECT_EQ(p["local_instalacao"], "Sala 1");
         EXPECT_EQ(p["observacoes"], "Revisada");
         EXPECT_FALSE(p.contains("cor"));
         const Json e = pe::carregar_perfil();
         EXPECT_EQ(e["nome_fantasia"], "Concreteira Boa Obra");
         EXPECT_EQ(e["cnpj"], "11.222.333/0001-81");
         EXPECT_FALSE(e.contains("x"));
       }},
      {"a mesma prensa é atualizada",
       {{"equipment", {{"numero_serie", " KDX-0001 "}, {"modelo", "TRL 150t"}}},
        {"equipment_config", {{"capacidade_tf", 150.0}}}},
       false,
       true,
       true,
       [] {
         const Json p = ler(caminho_perfil_equipamento());
         EXPECT_EQ(p["modelo"], "TRL 150t");
         EXPECT_EQ(p["criado_em"], "2026-01-01T08:00:00");  // the creation time stays
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    for (const QString& f : QDir(pasta_).entryList(QDir::Files)) QFile::remove(pasta_ + "/" + f);
    Json local = PRENSA_LOCAL;
    local["criado_em"] = "2026-01-01T08:00:00";
    ASSERT_TRUE(gravar_json_atomico(caminho_perfil_equipamento(), local));
    ASSERT_TRUE(pe::salvar_perfil(Json{{"cnpj", "11.222.333/0001-81"}}).perfil);
    const QByteArray empresa_antes = conteudo(pe::caminho_perfil());
    const QByteArray prensa_antes = conteudo(caminho_perfil_equipamento());

    const pc::Resultado r = pc::aplicar(c.provisioning);
    EXPECT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
    EXPECT_TRUE(r.avisos.isEmpty());
    EXPECT_EQ(r.company.has_value(), c.empresa);
    EXPECT_EQ(r.equipment.has_value(), c.prensa);
    EXPECT_EQ(r.equipment_config.has_value(), c.config);
    // What was not received is left byte for byte.
    if (!c.empresa) {
      EXPECT_EQ(conteudo(pe::caminho_perfil()), empresa_antes);
    }
    if (!c.prensa) {
      EXPECT_EQ(conteudo(caminho_perfil_equipamento()), prensa_antes);
    }
    if (!c.config) {
      EXPECT_FALSE(QFile::exists(ce::caminho_configuracao()));
    }
    if (r.equipment) {
      EXPECT_EQ(*r.equipment, ler(caminho_perfil_equipamento()));
    }
    c.conferir();
  }
}

// Decimal places of 0 and of 3 from the cloud, with its calibration: neither the configuration's
// decimals nor the link settings' move, so no reading changes its scale.
TEST_F(Provisionamento, CasasDecimaisECalibracaoFicamDaBancada) {
  for (const int casas : {0, 3}) {
    SCOPED_TRACE(casas);
    bancada_com_uma_casa();
    const QByteArray link_antes = conteudo(caminho_config_n1500());
    const pc::Resultado r =
        pc::aplicar_na_sessao(sessao_, Json{{"equipment_config",
                                             {{"casas_decimais", casas},
                                              {"acall", 4.0},
                                              {"acalh", 20.0},
                                              {"responsavel", "Outro"},
                                              {"ultima_calibracao", "01/01/2020"},
                                              {"ultima_alteracao", "01/01/2020 00:00:00"},
                                              {"in_kil", 150.0}}}});
    ASSERT_TRUE(r.equipment_config) << r.erro.toStdString();
    const Json c = ler(ce::caminho_configuracao());
    EXPECT_EQ(c["casas_decimais"], 1);
    EXPECT_EQ(c["acall"], 0.5);
    EXPECT_EQ(c["acalh"], 36.0);
    EXPECT_EQ(c["responsavel"], "Técnico local");
    EXPECT_EQ(c["ultima_calibracao"], "01/12/2026");
    EXPECT_NE(c["ultima_alteracao"], "01/01/2020 00:00:00");
    EXPECT_EQ(c["in_kil"], 150.0);
    EXPECT_EQ(conteudo(caminho_config_n1500()), link_antes);
    EXPECT_EQ(sessao_.equipamento().casas_decimais, 1);
    EXPECT_EQ(sessao_.configuracao_equipamento(), c);
  }
}

// Another press's record: the profile registered here stays, with its configuration, and a
// warning names both serials; what the session shows is what is on file.
TEST_F(Provisionamento, PrensaDeOutraSerieNaoTomaAIdentidade) {
  ASSERT_NO_THROW(salvar_perfil(PRENSA_LOCAL));
  bancada_com_uma_casa();
  sessao_.recarregar();
  const QByteArray prensa_antes = conteudo(caminho_perfil_equipamento());
  const QByteArray config_antes = conteudo(ce::caminho_configuracao());
  origens_.clear();

  const pc::Resultado r = pc::aplicar_na_sessao(
      sessao_,
      Json{{"equipment",
            {{"numero_serie", "KDX-9999"}, {"modelo", "TRL 200t"}, {"capacidade_tf", 200.0}}},
           {"equipment_config", {{"capacidade_tf", 200.0}, {"in_kil", 220.0}}},
           {"company", {{"nome_fantasia", "Lab"}}}});
  EXPECT_TRUE(r.erro.isEmpty());
  EXPECT_FALSE(r.equipment);
  EXPECT_FALSE(r.equipment_config);
  EXPECT_TRUE(r.company);  // the company is the laboratory's, whichever press
  ASSERT_EQ(r.avisos.size(), 1);
  EXPECT_TRUE(r.avisos[0].startsWith("Aviso: "));
  EXPECT_TRUE(r.avisos[0].contains("KDX-9999"));
  EXPECT_TRUE(r.avisos[0].contains("KDX-0001"));
  EXPECT_EQ(conteudo(caminho_perfil_equipamento()), prensa_antes);
  EXPECT_EQ(conteudo(ce::caminho_configuracao()), config_antes);
  EXPECT_EQ(sessao_.equipamento().serie, "KDX-0001");
  EXPECT_DOUBLE_EQ(sessao_.capacidade_prensa_tf(), 100.0);
  EXPECT_EQ(texto_perfil(sessao_.perfil_equipamento(), "numero_serie"), "KDX-0001");
  ASSERT_EQ(origens_.size(), 1u);
  EXPECT_EQ(origens_[0], OrigemAlteracao::Nuvem);

  // A press not yet registered here takes the cloud's, and the session shows it as saved: its
  // capacity, and the configuration's capacity and name made to agree on file.
  QFile::remove(caminho_perfil_equipamento());
  sessao_.recarregar();
  origens_.clear();
  const pc::Resultado novo = pc::aplicar_na_sessao(
      sessao_,
      Json{{"equipment",
            {{"numero_serie", "KDX-9999"}, {"modelo", "TRL 200t"}, {"capacidade_tf", 200.0}}},
           {"equipment_config", {{"capacidade_tf", 150.0}}}});
  EXPECT_TRUE(novo.avisos.isEmpty());
  ASSERT_TRUE(novo.equipment && novo.equipment_config) << novo.erro.toStdString();
  EXPECT_EQ(sessao_.equipamento().serie, "KDX-9999");
  EXPECT_DOUBLE_EQ(sessao_.capacidade_prensa_tf(), 200.0);
  const Json c = ler(ce::caminho_configuracao());
  EXPECT_EQ(c["capacidade_tf"], 200.0);
  EXPECT_EQ(sessao_.configuracao_equipamento(), c);
  EXPECT_EQ(sessao_.perfil_equipamento(), ler(caminho_perfil_equipamento()));
  for (OrigemAlteracao o : origens_) EXPECT_EQ(o, OrigemAlteracao::Nuvem);
}

// Paths from the server name no file of this computer: the company's picture paths are dropped
// (the local ones stay), and a model name that looks like a path finds no picture outside the
// program's folders even when such a file exists. HTML stays text as it came.
TEST_F(Provisionamento, NenhumCaminhoDoServidor) {
  ASSERT_TRUE(
      pe::salvar_perfil(Json{{"nome_fantasia", "Local"}, {"logo_path", "assets/logo_empresa.png"}})
          .perfil);
  const QString html = "<b>Lab</b><img src=\"../../x.png\">";
  const pc::Resultado r =
      pc::aplicar(Json{{"company",
                        {{"nome_fantasia", html.toStdString()},
                         {"logo_path", "../../x"},
                         {"signature_path", "/etc/passwd"}}},
                       {"equipment", {{"modelo", "../../x"}, {"numero_serie", "S-1"}}}});
  ASSERT_TRUE(r.company && r.equipment) << r.erro.toStdString();
  const Json e = pe::carregar_perfil();
  EXPECT_EQ(e["nome_fantasia"], html.toStdString());
  EXPECT_EQ(e["logo_path"], "assets/logo_empresa.png");
  EXPECT_EQ(e["signature_path"], "");
  EXPECT_TRUE(pe::caminho_assinatura_absoluto(e).isEmpty());

  QTemporaryDir raiz;
  ASSERT_TRUE(QDir(raiz.path()).mkpath("a/b"));
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(raiz.filePath("x.png")));
  const QStringList pastas = {raiz.filePath("a/b")};
  EXPECT_TRUE(caminho_imagem_modelo(texto_perfil(*r.equipment, "modelo"), pastas).isEmpty());
  EXPECT_TRUE(
      carregar_imagem_modelo(texto_perfil(*r.equipment, "modelo"), 480, 300, pastas).isNull());
}

// A file that exists but cannot be read is never written over by the cloud: it stays byte for
// byte, nothing is kept beside it, the failure says which file, and the others still merge.
TEST_F(Provisionamento, ArquivoIlegivelNaoESobrescrito) {
  struct Caso {
    const char* nome;
    QString arquivo;
    Json provisioning;
  };
  const std::vector<Caso> casos = {
      {"configuração", ce::caminho_configuracao(),
       Json{{"equipment_config", {{"in_kil", 1.0}}}, {"company", {{"nome_fantasia", "A"}}}}},
      {"empresa", pe::caminho_perfil(),
       Json{{"company", {{"nome_fantasia", "A"}}}, {"equipment_config", {{"in_kil", 1.0}}}}},
      {"prensa", caminho_perfil_equipamento(),
       Json{{"equipment", {{"modelo", "TRL 70t"}}},
            {"equipment_config", {{"in_kil", 1.0}}},
            {"company", {{"nome_fantasia", "A"}}}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    for (const QString& f : QDir(pasta_).entryList(QDir::Files)) QFile::remove(pasta_ + "/" + f);
    QFile f(c.arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ isto não é json");
    f.close();
    const QByteArray antes = conteudo(c.arquivo);
    const pc::Resultado r = pc::aplicar_na_sessao(sessao_, c.provisioning);
    EXPECT_TRUE(r.erro.contains(QFileInfo(c.arquivo).fileName())) << r.erro.toStdString();
    EXPECT_EQ(conteudo(c.arquivo), antes);
    EXPECT_EQ(QDir(pasta_).entryList({"*.corrompido"}, QDir::Files).size(), 0);
    // The company merges whichever file failed; a press of unknown identity takes no
    // configuration either.
    if (c.arquivo != pe::caminho_perfil()) {
      EXPECT_TRUE(r.company);
    }
    if (c.arquivo == pe::caminho_perfil()) {
      EXPECT_TRUE(r.equipment_config);
    }
    if (c.arquivo == caminho_perfil_equipamento()) {
      EXPECT_FALSE(r.equipment_config);
    }
  }
}

}  // namespace
}  // namespace korva
