// The lot's control figures as the report and the details show them: the rows of each method,
// the verdict against the specified fck, and the reason of an unavailable result.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "rules/resumo_controle_cp.h"

namespace korva::controle_cp {
namespace {

// Complete exemplars "1", "2", … whose larger result is the given strength (the other one MPa
// lower); a negative strength leaves that exemplar with one specimen only.
std::vector<LinhaResumoControle> resumo(const std::vector<double>& resistencias,
                                        const QString& amostragem, const QString& condicao,
                                        std::optional<double> fck) {
  std::vector<RegistroEnsaio> ensaios;
  std::map<long long, DadosControleCp> dados;
  long long id = 1;
  int numero = 1;
  for (double r : resistencias) {
    const bool incompleto = r < 0;
    for (double v : incompleto ? std::vector<double>{-r} : std::vector<double>{r - 1.0, r}) {
      RegistroEnsaio e;
      e.id = id;
      e.tipo_amostra = QStringLiteral("CP 10x20");
      e.resistencia_mpa = v;
      ensaios.push_back(e);
      dados[id++] = {true, QString::number(numero), amostragem, condicao};
    }
    ++numero;
  }
  return resumo_controle_lote(calcular_controle_grupo(ensaios, dados, fck));
}

std::map<QString, QString> como_mapa(const std::vector<LinhaResumoControle>& linhas) {
  std::map<QString, QString> m;
  // Entries of the exemplar list are held together by no-break spaces.
  for (const auto& [rotulo, valor] : linhas) m[rotulo] = QString(valor).replace(QChar(0xA0), ' ');
  return m;
}

struct Caso {
  const char* nome;
  std::vector<double> resistencias;
  QString amostragem;
  QString condicao;
  std::optional<double> fck;
  std::map<QString, QString> esperado;  // rows that must be there with these texts
  std::vector<QString> ausentes;        // rows that must not be there
};

TEST(ResumoControleLote, LinhasPorMetodo) {
  const std::vector<double> seis{35, 30, 33, 31, 34, 32};
  std::vector<double> vinte;
  for (int i = 0; i < 20; ++i) vinte.push_back(30.0 + (i % 2));
  const std::vector<Caso> casos{
      {"parcial de 6 que atende",
       seis,
       AMOSTRAGEM_PARCIAL,
       "A",
       28.0,
       {{"Método", "Amostragem parcial (6 a 19 exemplares), condição A"},
        {"n (exemplares)", "6"},
        {"Exemplares",
         "1: 35,00 MPa; 2: 30,00 MPa; 3: 33,00 MPa; 4: 31,00 MPa; 5: 34,00 MPa; "
         "6: 32,00 MPa"},
        {"ψ6", "0,92"},
        {"Limite ψ6 × f1", "27,60 MPa"},
        {"fck,est", "29,00 MPa"},
        {"fck especificado", "28,00 MPa"},
        {"Resultado", "ATENDE"}},
       {"Motivo", "fcm", "sd"}},
      {"parcial de 6, condição B, que não atende",
       seis,
       AMOSTRAGEM_PARCIAL,
       "B",
       30.0,
       {{"ψ6", "0,89"}, {"Limite ψ6 × f1", "26,70 MPa"}, {"Resultado", "NÃO ATENDE"}},
       {}},
      {"parcial sem fck especificado",
       seis,
       AMOSTRAGEM_PARCIAL,
       "A",
       std::nullopt,
       {{"fck,est", "29,00 MPa"}},
       {"Resultado", "fck especificado"}},
      {"parcial de 20 ou mais",
       vinte,
       AMOSTRAGEM_PARCIAL,
       "A",
       29.0,
       {{"Método", "Amostragem parcial (20 ou mais exemplares)"},
        {"n (exemplares)", "20"},
        {"fcm", "30,50 MPa"},
        {"sd", "0,51 MPa"},
        {"fck,est", "29,65 MPa"},
        {"Resultado", "ATENDE"}},
       {"ψ6", "Limite ψ6 × f1"}},
      {"total, um exemplar abaixo",
       {30, 26, 31},
       AMOSTRAGEM_TOTAL,
       "A",
       28.0,
       {{"Método", "Amostragem total (100%)"},
        {"n (exemplares)", "3"},
        {"Exemplares", "1: 30,00 MPa (ATENDE); 2: 26,00 MPa (NÃO ATENDE); 3: 31,00 MPa (ATENDE)"},
        {"fck especificado", "28,00 MPa"},
        {"Resultado", "NÃO ATENDE"}},
       {"ψ6", "fck,est"}},
      {"parcial com menos de 6",
       {30, 31, 32, 33, 34},
       AMOSTRAGEM_PARCIAL,
       "A",
       28.0,
       {{"n (exemplares)", "5"}, {"fck,est", "NÃO DISPONÍVEL"}},
       {"ψ6", "Resultado"}},
      {"exemplar incompleto",
       {30, 31, -32, 33, 34, 35},
       AMOSTRAGEM_PARCIAL,
       "A",
       28.0,
       {{"fck,est", "NÃO DISPONÍVEL"}},
       {"Resultado"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto m = como_mapa(resumo(c.resistencias, c.amostragem, c.condicao, c.fck));
    for (const auto& [rotulo, valor] : c.esperado) {
      ASSERT_TRUE(m.count(rotulo)) << rotulo.toStdString();
      EXPECT_EQ(m.at(rotulo), valor) << rotulo.toStdString();
    }
    for (const QString& rotulo : c.ausentes) EXPECT_FALSE(m.count(rotulo)) << rotulo.toStdString();
    // A reason is given exactly when the result is unavailable.
    const bool indisponivel = m.count("fck,est") && m.at("fck,est") == "NÃO DISPONÍVEL";
    EXPECT_EQ(m.count("Motivo") == 1, indisponivel);
  }
}

// The reason of an unavailable result reaches the reader, and an incomplete exemplar is named.
TEST(ResumoControleLote, IndisponivelDizPorque) {
  const auto m = como_mapa(resumo({30, 31, -32, 33, 34, 35}, AMOSTRAGEM_PARCIAL, "A", 28.0));
  EXPECT_FALSE(m.at("Motivo").isEmpty());
  EXPECT_NE(m.at("Motivo"), "-");
  EXPECT_TRUE(m.at("Exemplares").contains("3: " + STATUS_INCOMPLETO))
      << m.at("Exemplares").toStdString();

  std::vector<RegistroEnsaio> ensaios(1);
  ensaios[0].id = 1;
  ensaios[0].tipo_amostra = QStringLiteral("CP 10x20");
  const auto sem = como_mapa(
      resumo_controle_lote(calcular_controle_grupo(ensaios, {{1, {true, "1", "", ""}}}, 28.0)));
  EXPECT_EQ(sem.at("Método"), "-");
  EXPECT_EQ(sem.at("fck,est"), "NÃO DISPONÍVEL");
  EXPECT_FALSE(sem.at("Motivo").isEmpty());
}

// The lot is judged against the fck its cylinders share; when they disagree there is no verdict.
TEST(ResumoControleLote, FckEspecificadoDoLote) {
  auto ensaio = [](const char* tipo, std::optional<double> fck) {
    RegistroEnsaio e;
    e.tipo_amostra = QString::fromUtf8(tipo);
    e.resistencia_especificada = fck;
    return e;
  };
  struct Caso {
    const char* nome;
    std::vector<RegistroEnsaio> ensaios;
    std::optional<double> valor;
    bool divergente;
  };
  const std::vector<Caso> casos{
      {"todos iguais", {ensaio("CP 10x20", 30.0), ensaio("CP 10x20", 30.0)}, 30.0, false},
      {"nenhum informado", {ensaio("CP 10x20", {}), ensaio("CP 10x20", {})}, {}, false},
      {"dois valores", {ensaio("CP 10x20", 30.0), ensaio("CP 10x20", 35.0)}, {}, true},
      {"um sem valor", {ensaio("CP 10x20", 30.0), ensaio("CP 10x20", {})}, {}, true},
      {"outro tipo não conta", {ensaio("Bloco 14", 8.0), ensaio("CP 10x20", 30.0)}, 30.0, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const FckLote f = fck_especificado_lote(c.ensaios);
    EXPECT_EQ(f.valor, c.valor);
    EXPECT_EQ(f.divergente, c.divergente);
  }

  // Six complete exemplars judged without a limit, the disagreement said instead of a verdict.
  std::vector<RegistroEnsaio> ensaios;
  std::map<long long, QString> mapa;
  for (int i = 0; i < 12; ++i) {
    ensaios.push_back(ensaio("CP 10x20", {}));
    ensaios.back().id = i + 1;
    ensaios.back().resistencia_mpa = 30.0 + i / 2 - (i % 2);
    mapa[i + 1] = QString::number(i / 2 + 1);
  }
  const auto m =
      como_mapa(resumo_controle_lote(ControleLote{calcular_fck_parcial(ensaios, mapa), true}));
  EXPECT_EQ(m.at("fck,est"), "29,00 MPa");
  EXPECT_EQ(m.at("fck especificado"),
            "Diferente entre os corpos de prova do lote; sem verificação.");
  EXPECT_FALSE(m.count("Resultado"));
}

}  // namespace
}  // namespace korva::controle_cp
