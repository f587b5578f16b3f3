// The session on its own (no window, no widgets): what applying a profile, a configuration or a
// company does to the state everyone reads, in which order it is announced, and how the news of a
// saved test reaches its listeners.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/arquivo_json.h"
#include "base/caminhos.h"
#include "run/sessao.h"
#include "settings/configuracao_equipamento.h"
#include "settings/perfil_empresa.h"
#include "settings/perfil_equipamento.h"

namespace korva {
namespace {

class SessaoTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data folder is fixed once per process; each test starts it empty.
    static QTemporaryDir dados;
    qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
    pasta_ = dados.path();
    for (const QString& f : QDir(pasta_).entryList(QDir::Files)) QFile::remove(pasta_ + "/" + f);
    QObject::connect(&sessao_, &Sessao::equipamento_alterado, [this](OrigemAlteracao o) {
      avisos_
          << QStringLiteral("equipamento %1").arg(o == OrigemAlteracao::Local ? "local" : "nuvem");
    });
    QObject::connect(&sessao_, &Sessao::configuracao_alterada, [this](OrigemAlteracao o) {
      avisos_
          << QStringLiteral("configuracao %1").arg(o == OrigemAlteracao::Local ? "local" : "nuvem");
    });
    QObject::connect(&sessao_, &Sessao::empresa_alterada, [this](OrigemAlteracao o) {
      avisos_ << QStringLiteral("empresa %1").arg(o == OrigemAlteracao::Local ? "local" : "nuvem");
    });
  }

  QByteArray conteudo(const QString& nome) const {
    QFile f(pasta_ + "/" + nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QString pasta_;
  Sessao sessao_;
  QStringList avisos_;
};

TEST_F(SessaoTeste, PerfilDoEquipamentoDecideCapacidadeNomeEConfiguracao) {
  ASSERT_TRUE(gravar_json_atomico(configuracao_equipamento::caminho_configuracao(),
                                  Json{{"capacidade_tf", 70.0}, {"casas_decimais", 1}}));
  sessao_.recarregar();
  EXPECT_DOUBLE_EQ(sessao_.capacidade_prensa_tf(), 70.0);
  EXPECT_EQ(sessao_.equipamento().nome, "PRENSA 70t");
  EXPECT_EQ(sessao_.equipamento().casas_decimais, 1);

  struct Caso {
    const char* nome;
    Json perfil;
    OrigemAlteracao origem;
    double capacidade;
    QString prensa, serie;
    Json identificacao;  // what the configuration file then names (null: untouched)
  } casos[] = {
      {"configurado",
       Json{{"modelo", "TRL 150t"}, {"numero_serie", "S-9"}, {"capacidade_tf", 150.0}},
       OrigemAlteracao::Local, 150.0, "TRL 150t", "S-9", "TRL 150t · Série S-9"},
      // Without a serial the profile names no press: the configuration's capacity comes back
      // (the one the configured profile wrote into it).
      {"sem série", Json{{"modelo", "TRL 150t"}, {"numero_serie", ""}, {"capacidade_tf", 150.0}},
       OrigemAlteracao::Nuvem, 150.0, "PRENSA 150t", "-", "TRL 150t · Série S-9"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    avisos_.clear();
    sessao_.aplicar_perfil_equipamento(c.perfil, c.origem);
    EXPECT_DOUBLE_EQ(sessao_.capacidade_prensa_tf(), c.capacidade);
    EXPECT_EQ(sessao_.equipamento().nome, c.prensa);
    EXPECT_EQ(sessao_.equipamento().serie, c.serie);
    const Json arquivo = ler_objeto_json(configuracao_equipamento::caminho_configuracao()).value();
    EXPECT_EQ(arquivo["identificacao"], c.identificacao);
    EXPECT_EQ(sessao_.configuracao_equipamento()["identificacao"], c.identificacao);
    EXPECT_EQ(sessao_.equipamento().casas_decimais, 1);  // the profile never sets the decimals
    EXPECT_EQ(avisos_, QStringList{c.origem == OrigemAlteracao::Local ? "equipamento local"
                                                                      : "equipamento nuvem"});
  }
}

TEST_F(SessaoTeste, ConfiguracaoAplicadaSegueOPerfilQuandoEleNomeiaAPrensa) {
  sessao_.recarregar();
  sessao_.aplicar_perfil_equipamento(
      Json{{"modelo", "TRL 100t"}, {"numero_serie", "S-1"}, {"capacidade_tf", 100.0}},
      OrigemAlteracao::Local);
  avisos_.clear();
  sessao_.aplicar_configuracao_equipamento(Json{{"capacidade_tf", 60.0}, {"casas_decimais", 0}},
                                           OrigemAlteracao::Nuvem);
  EXPECT_DOUBLE_EQ(sessao_.capacidade_prensa_tf(), 100.0);  // the profile's press
  EXPECT_EQ(sessao_.equipamento().casas_decimais, 0);
  EXPECT_EQ(avisos_, (QStringList{"equipamento nuvem", "configuracao nuvem"}));

  // The form's choice holds until the next change comes in.
  sessao_.definir_capacidade_prensa_tf(80.0);
  EXPECT_DOUBLE_EQ(sessao_.capacidade_prensa_tf(), 80.0);

  // Nothing given: the file's, which the configured profile wrote.
  ASSERT_TRUE(gravar_json_atomico(caminho_perfil_equipamento(), Json::object()));
  sessao_.aplicar_perfil_equipamento(Json(), OrigemAlteracao::Local);
  sessao_.aplicar_configuracao_equipamento(Json(), OrigemAlteracao::Local);
  EXPECT_EQ(sessao_.configuracao_equipamento()["identificacao"], "TRL 100t · Série S-1");
  EXPECT_DOUBLE_EQ(sessao_.capacidade_prensa_tf(), 100.0);
}

// A configuration file that cannot be read is never written over by a profile change.
TEST_F(SessaoTeste, PerfilSobreConfiguracaoIlegivelNaoGravaNada) {
  const QByteArray quebrado = R"({"casas_decimais": 1, "in_kil": 107.35,})";
  {
    QFile f(configuracao_equipamento::caminho_configuracao());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(quebrado);
  }
  sessao_.aplicar_perfil_equipamento(Json{{"modelo", "TRL 100t"}, {"numero_serie", "S-1"}},
                                     OrigemAlteracao::Local);
  EXPECT_EQ(sessao_.equipamento().nome, "TRL 100t");
  EXPECT_EQ(conteudo("configuracao_equipamento.json"), quebrado);
}

TEST_F(SessaoTeste, EmpresaVaziaVoltaAoPerfilGravado) {
  Json gravado = perfil_empresa::carregar_perfil();
  gravado["nome_fantasia"] = "Lab Gravado";
  ASSERT_TRUE(gravar_json_atomico(pasta_ + "/perfil_empresa.json", gravado));
  sessao_.aplicar_perfil_empresa(Json{{"nome_fantasia", "Outra"}}, OrigemAlteracao::Nuvem);
  EXPECT_EQ(perfil_empresa::texto_campo(sessao_.perfil_empresa(), "nome_fantasia"), "Outra");
  sessao_.aplicar_perfil_empresa(Json::object(), OrigemAlteracao::Local);
  EXPECT_EQ(perfil_empresa::texto_campo(sessao_.perfil_empresa(), "nome_fantasia"), "Lab Gravado");
  EXPECT_EQ(avisos_, (QStringList{"empresa nuvem", "empresa local"}));
}

// The listeners of a save run in the order they joined; one that fails leaves its warning and
// the next still runs.
TEST_F(SessaoTeste, OuvintesDoEnsaioSalvoEmOrdemEFalhasViramAvisos) {
  QStringList ordem;
  sessao_.ouvir_ensaio_salvo("Aviso: agenda: %1", [&](EnsaioSalvo& e) {
    ordem << "agenda";
    e.agenda = VinculoAgenda::Falhou;
    throw std::runtime_error("sem agenda");
  });
  sessao_.ouvir_ensaio_salvo("Aviso: pdf: %1", [&](EnsaioSalvo& e) {
    ordem << QStringLiteral("pdf %1").arg(e.id);
    e.caminho_pdf = "/tmp/x.pdf";
  });
  EnsaioSalvo e;
  e.id = 7;
  sessao_.anunciar_ensaio_salvo(e);
  EXPECT_EQ(ordem, (QStringList{"agenda", "pdf 7"}));
  EXPECT_EQ(e.agenda, VinculoAgenda::Falhou);
  EXPECT_EQ(e.caminho_pdf, "/tmp/x.pdf");
  EXPECT_EQ(e.avisos, QStringList{"Aviso: agenda: sem agenda"});
}

}  // namespace
}  // namespace korva
