// The home dashboard's texts as plain data: colour mixing, the company, profile and press lines,
// the schedule badge and the next samples.
#include <gtest/gtest.h>

#include <QImage>

#include "screens/painel_inicio.h"

namespace korva {
namespace {

namespace pi = painel_inicio;
using agenda_amostras::ItemAgenda;

// Each channel is base + (alvo - base) * t. For red in the last row, 15 + (234 - 15) * 0.58 =
// 142.02, which gives 142, or 8E. Input in lower case comes back in upper case.
TEST(PainelInicio, MisturaDeCoresArredondaParaOParEPrendeT) {
  struct Caso {
    const char* base;
    const char* alvo;
    double t;
    const char* esperado;
  } casos[] = {
      {"#000000", "#FFFFFF", 0.0, "#000000"},  {"#000000", "#FFFFFF", 1.0, "#FFFFFF"},
      {"#000000", "#050505", 0.5, "#020202"},  // 2.5 -> 2: half to even
      {"#000000", "#070707", 0.5, "#040404"},  // 3.5 -> 4
      {"#0F1318", "#28C76F", 2.0, "#28C76F"},  // clamped to 1
      {"#0F1318", "#28C76F", -1.0, "#0F1318"}, {"#0f1318", "#ea5455", 0.58, "#8E393B"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(pi::misturar_cor_hex(c.base, c.alvo, c.t), c.esperado) << c.base << " " << c.t;
}

// The capacity may be a number or numeric text and loses its fraction instead of being rounded, so
// 99.9 shows 99. Null or text that is not a number shows a dash, and the rest of the line stays.
TEST(PainelInicio, LinhasDaPrensaComCapacidadeTruncadaOuTraco) {
  const Json base{{"modelo", "TRL 100t"}, {"numero_serie", "S-9"}};
  struct Caso {
    Json capacidade;
    const char* info;
  } casos[] = {
      {100.0, "Série S-9 · Capacidade 100 tf"}, {99.9, "Série S-9 · Capacidade 99 tf"},
      {"70.5", "Série S-9 · Capacidade 70 tf"}, {"muita", "Série S-9 · Capacidade - tf"},
      {nullptr, "Série S-9 · Capacidade - tf"},
  };
  for (const Caso& c : casos) {
    // A copy for each row, so that only the capacity differs between them.
    Json p = base;
    p["capacidade_tf"] = c.capacidade;
    const pi::LinhasPrensa l = pi::linhas_prensa(p);
    EXPECT_EQ(l.modelo, "TRL 100t");
    EXPECT_EQ(l.info, c.info) << c.capacidade.dump();
  }
  // A model without a serial number counts as no equipment at all: both lines switch to the
  // placeholder texts, and the image lookup below gives an empty name under the same condition.
  const pi::LinhasPrensa vazio = pi::linhas_prensa(Json{{"modelo", "TRL"}});  // no serial
  EXPECT_EQ(vazio.modelo, "Equipamento não cadastrado");
  EXPECT_EQ(vazio.info, "Cadastre o equipamento para habilitar a visualização.");
  EXPECT_EQ(pi::modelo_imagem(Json{{"modelo", "TRL"}}), "");
  EXPECT_EQ(pi::modelo_imagem(base), "TRL 100t");
}

// The trade name alone is enough for the configured state. The detail line is put together from
// the fields present, so a state without a city shows as "SP" and with one as "Campinas / SP";
// with none of them a fixed sentence takes its place.
TEST(PainelInicio, BlocosDaEmpresaEDoPerfil) {
  struct Caso {
    Json perfil;
    const char* nome;
    const char* detalhes;
    const char* selo;
    const char* botao;
  } casos[] = {
      {Json::object(), "Empresa emissora não cadastrada",
       "Cadastre a empresa proprietária do KDX Korva para personalizar os futuros laudos.",
       "PENDENTE", "CADASTRAR EMPRESA"},
      {Json{{"nome_fantasia", "Boa Obra"}}, "Boa Obra", "Empresa emissora cadastrada",
       "CONFIGURADO", "EDITAR PERFIL"},
      {Json{{"nome_fantasia", "Boa Obra"}, {"cnpj", "11.222.333/0001-81"}, {"uf", "SP"}},
       "Boa Obra", "CNPJ 11.222.333/0001-81 · SP", "CONFIGURADO", "EDITAR PERFIL"},
      {Json{{"nome_fantasia", "Boa Obra"}, {"cidade", "Campinas"}, {"uf", "SP"}}, "Boa Obra",
       "Campinas / SP", "CONFIGURADO", "EDITAR PERFIL"},
  };
  for (const Caso& c : casos) {
    const pi::BlocoEmpresa b = pi::bloco_empresa(c.perfil);
    EXPECT_EQ(b.nome, c.nome);
    EXPECT_EQ(b.detalhes, c.detalhes);
    EXPECT_EQ(b.selo.texto, c.selo);
    EXPECT_EQ(b.botao, c.botao);
  }
  // An empty profile is the unregistered state, which changes the button's caption and uses the
  // secondary text colour.
  const pi::BlocoPerfil sem = pi::bloco_perfil_equipamento(Json::object());
  EXPECT_EQ(sem.botao, "CADASTRAR PRENSA");
  EXPECT_EQ(sem.cor, COR_TEXTO_SECUNDARIO);
  const pi::BlocoPerfil com = pi::bloco_perfil_equipamento(
      Json{{"modelo", "TRL"}, {"numero_serie", "S-1"}, {"certificado_calibracao_numero", "C-7"}});
  EXPECT_EQ(com.texto, "TRL · Série S-1\nCertificado de calibração: C-7");
  EXPECT_EQ(com.botao, "EDITAR PERFIL");
  // A missing certificate does not make the press unregistered; only that line changes to say so.
  EXPECT_EQ(pi::bloco_perfil_equipamento(Json{{"modelo", "TRL"}, {"numero_serie", "S-1"}}).texto,
            "TRL · Série S-1\nCertificado de calibração: não informado");
}

TEST(PainelInicio, SeloDaAgenda) {
  agenda_amostras::ResumoAgenda r;
  // A default summary must have all its counts at zero, and with nothing due or late the badge
  // keeps the muted colour.
  EXPECT_EQ(pi::selo_agenda(r),
            (TextoCor{"HOJE 0  ·  ATRASADAS 0  ·  PENDENTES 0", COR_TEXTO_SECUNDARIO}));
  r.atrasados = 2;
  r.pendentes = 5;
  EXPECT_EQ(pi::selo_agenda(r), (TextoCor{"HOJE 0  ·  ATRASADAS 2  ·  PENDENTES 5", COR_AMARELO}));
}

// Builds a schedule entry with a fixed type and date, so the expected lines differ only by the
// arguments. Client, work and origin are empty unless given, which the tests use to reach the
// fallback texts.
ItemAgenda item(const QString& numero, const QString& status, const QString& cliente = {},
                const QString& obra = {}, const QString& origem = {}) {
  ItemAgenda i;
  i.numero_amostra = numero;
  i.tipo_amostra = "CP 10x20";
  i.status_exibicao = status;
  i.cliente = cliente;
  i.obra = obra;
  i.origem = origem;
  i.data_prevista = "05/01/2027";
  return i;
}

// A1 is done and A3 cancelled, so both are skipped. A2, A4, the one without a number and A6 fill
// the four places in their given order, and A7 is left out although it is pending.
TEST(PainelInicio, ProximasAmostrasSoAsQueAguardamAteQuatro) {
  const std::vector<ItemAgenda> itens = {
      item("A1", "REALIZADO"), item("A2", "ATRASADO", "Alfa", "Torre 1", "cloud"),
      item("A3", "CANCELADO"), item("A4", "HOJE", " ", "Torre 2"),
      item("", "PENDENTE"),    item("A6", "", "Beta"),
      item("A7", "PENDENTE"),
  };
  const std::vector<pi::LinhaAmostra> l = pi::proximas_amostras(itens);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0].titulo, "A2  ·  CP 10x20");
  // The origin is shown in capitals; an empty one, as in the entries below, shows as LOCAL.
  EXPECT_EQ(l[0].detalhe, "Alfa · Torre 1  ·  05/01/2027  ·  CLOUD");
  EXPECT_EQ(l[0].status, (TextoCor{"ATRASADO", pi::COR_ATRASADO}));
  // The client here is a single blank, which counts as missing, so the line starts with the work
  // and has no stray separator.
  EXPECT_EQ(l[1].detalhe, "Torre 2  ·  05/01/2027  ·  LOCAL");
  EXPECT_EQ(l[1].status, (TextoCor{"HOJE", COR_AMARELO}));
  EXPECT_EQ(l[2].titulo, "-  ·  CP 10x20");
  EXPECT_EQ(l[2].detalhe, "Sem cliente / obra  ·  05/01/2027  ·  LOCAL");
  // This entry has an empty status and is still listed, shown as pending.
  EXPECT_EQ(l[3].status, (TextoCor{"PENDENTE", COR_TEXTO_SECUNDARIO}));

  // With nothing waiting the result is one placeholder line, not an empty list, so the panel has
  // something to show.
  const std::vector<pi::LinhaAmostra> nenhuma = pi::proximas_amostras({item("X", "REALIZADO")});
  ASSERT_EQ(nenhuma.size(), 1u);
  EXPECT_EQ(nenhuma[0].titulo, "Nenhuma amostra aguardando rompimento");
  EXPECT_EQ(nenhuma[0].detalhe, "Cadastre no Desktop ou no Korva Cloud.");
  EXPECT_EQ(nenhuma[0].status, (TextoCor{"EM DIA", COR_VERDE}));
}

TEST(PainelInicio, FundoCobreOTamanhoSobOVeuComOsLogos) {
  QImage foto(300, 100, QImage::Format_ARGB32);
  // A single colour makes the sampled pixels independent of which part of the picture is cropped
  // when it is enlarged to fill 400 x 300.
  foto.fill(QColor(200, 100, 50));
  // The width sets the scale: 150 / 40 = 3.75 is less than 108 / 20 = 5.4, so the logo grows to
  // 150 x 75.
  QImage logo(40, 20, QImage::Format_ARGB32);
  logo.fill(Qt::white);
  const QImage fundo = pi::compor_fundo(foto, logo, {}, QSize(400, 300));
  ASSERT_EQ(fundo.size(), QSize(400, 300));
  // The picture under the overlay: 6 + (200 - 6) * 60 / 255 and so on, within rounding.
  const QColor meio = fundo.pixelColor(200, 250);
  // The sampled point (200, 250) lies clear of the logo, which ends at x 174 and y 93, so only
  // picture and overlay contribute.
  EXPECT_NEAR(meio.red(), 52, 2);
  EXPECT_NEAR(meio.green(), 30, 2);
  EXPECT_NEAR(meio.blue(), 22, 2);
  // The maker's logo at (margin 24, 18), scaled into 150 x 108 (enlarged: 150 x 75).
  EXPECT_EQ(fundo.pixelColor(24 + 75, 18 + 37), QColor(Qt::white));
  // x = 184 is 10 pixels past the logo's right edge, so the dimmed picture shows there. The pure
  // white inside the logo shows that the overlay does not darken it.
  EXPECT_NE(fundo.pixelColor(24 + 160, 18 + 37), QColor(Qt::white));
  // A width of 79 is too small and gives a null image, as does a missing picture at a size that
  // otherwise works. Callers have to test for null before painting.
  EXPECT_TRUE(pi::compor_fundo(foto, {}, {}, QSize(79, 300)).isNull());
  EXPECT_TRUE(pi::compor_fundo({}, {}, {}, QSize(400, 300)).isNull());
}

}  // namespace
}  // namespace korva
