#include <gtest/gtest.h>

#include "rules/tolerancia_idade.h"

namespace korva {
namespace {

namespace ti = tolerancia_idade;
using P = ti::Posicao;

const QDate MOLDAGEM(2026, 3, 1);
const QTime HORA(8, 15);

qint64 duracao_ms(int dias, int horas, int minutos) {
  return ((qint64(dias) * 24 + horas) * 60 + minutos) * 60 * 1000;
}

struct Limite {
  int idade;
  int dias, horas, minutos;  // the specimen's age at the moment judged
  P esperado;
};

// Each edge of each age: just inside and one minute beyond.
const Limite LIMITES[] = {
    {1, 0, 23, 30, P::Dentro},  {1, 0, 23, 29, P::Antes},   {1, 1, 0, 30, P::Dentro},
    {1, 1, 0, 31, P::Depois},   {3, 2, 22, 0, P::Dentro},   {3, 2, 21, 59, P::Antes},
    {3, 3, 2, 0, P::Dentro},    {3, 3, 2, 1, P::Depois},    {7, 6, 18, 0, P::Dentro},
    {7, 6, 17, 59, P::Antes},   {7, 7, 6, 0, P::Dentro},    {7, 7, 6, 1, P::Depois},
    {28, 27, 0, 0, P::Dentro},  {28, 26, 23, 59, P::Antes}, {28, 29, 0, 0, P::Dentro},
    {28, 29, 0, 1, P::Depois},  {63, 61, 12, 0, P::Dentro}, {63, 61, 11, 59, P::Antes},
    {63, 64, 12, 0, P::Dentro}, {63, 64, 12, 1, P::Depois}, {91, 89, 0, 0, P::Dentro},
    {91, 88, 23, 59, P::Antes}, {91, 93, 0, 0, P::Dentro},  {91, 93, 0, 1, P::Depois},
};

TEST(ToleranciaIdade, CadaLimiteComAHoraDaMoldagem) {
  const QDateTime moldagem(MOLDAGEM, HORA);
  for (const Limite& l : LIMITES) {
    const qint64 idade = duracao_ms(l.dias, l.horas, l.minutos);
    const auto v = ti::verificar(MOLDAGEM, HORA, l.idade, moldagem.addMSecs(idade));
    ASSERT_TRUE(v) << l.idade;
    EXPECT_EQ(v->posicao, l.esperado)
        << l.idade << " d aos " << l.dias << " d " << l.horas << " h " << l.minutos << " min";
    EXPECT_EQ(v->idade_ms, idade) << l.idade;
  }
}

TEST(ToleranciaIdade, IdadeForaDaTabelaNaoTemJanela) {
  for (int idade : {-1, 0, 2, 14, 21, 29, 90, 365}) {
    EXPECT_FALSE(ti::tolerancia_minutos(idade)) << idade;
    EXPECT_FALSE(ti::janela(MOLDAGEM, HORA, idade)) << idade;
    EXPECT_FALSE(ti::verificar(MOLDAGEM, std::nullopt, idade,
                               QDateTime(MOLDAGEM.addDays(idade), QTime(12, 0))))
        << idade;
  }
  // Nor without a valid moulding day or moment.
  EXPECT_FALSE(ti::janela(QDate(), HORA, 28));
  EXPECT_FALSE(ti::janela(MOLDAGEM, QTime(25, 0), 28));
  EXPECT_FALSE(ti::verificar(MOLDAGEM, HORA, 28, QDateTime()));
}

struct DiaInteiro {
  int idade;
  QDateTime momento;
  P esperado;
  const char* idade_texto;  // the age the warning would state
};

// Moulding on 01/03/2026 at an unknown hour: the window runs from 00:00 of that day plus the age
// minus the tolerance to its 23:59:59 plus the age plus the tolerance.
TEST(ToleranciaIdade, MoldagemSemHoraValeODiaInteiro) {
  auto em = [](int d, int m, int h, int min, int s = 0) {
    return QDateTime(QDate(2026, m, d), QTime(h, min, s));
  };
  const DiaInteiro casos[] = {
      {28, em(28, 3, 0, 0), P::Dentro, "27 d 0 h"},
      {28, em(27, 3, 23, 59, 59), P::Antes, "26 d 23 h"},
      {28, em(27, 3, 4, 0), P::Antes, "26 d 4 h"},
      {28, em(30, 3, 23, 59, 59), P::Dentro, "29 d 23 h"},
      {28, em(31, 3, 0, 0), P::Depois, "29 d 0 h"},
      {28, em(31, 3, 10, 30), P::Depois, "29 d 10 h"},
      // 24 h: from 23:30 of the moulding day to 00:29:59 two days later.
      {1, em(1, 3, 23, 30), P::Dentro, "0 d 23 h"},
      {1, em(1, 3, 23, 29), P::Antes, "0 d 23 h"},
      {1, em(3, 3, 0, 29, 59), P::Dentro, "2 d 0 h"},
      {1, em(3, 3, 0, 31), P::Depois, "1 d 0 h"},
      {7, em(7, 3, 17, 59), P::Antes, "6 d 17 h"},
      {7, em(9, 3, 5, 59), P::Dentro, "8 d 5 h"},
      {91, em(31, 5, 0, 0), P::Dentro, "91 d 0 h"},
  };
  for (const DiaInteiro& c : casos) {
    const auto v = ti::verificar(MOLDAGEM, std::nullopt, c.idade, c.momento);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->posicao, c.esperado) << c.idade << " " << c.momento.toString().toStdString();
    EXPECT_EQ(ti::texto_idade(v->idade_ms), QString::fromUtf8(c.idade_texto))
        << c.idade << " " << c.momento.toString().toStdString();
  }
}

TEST(ToleranciaIdade, JanelaQueFechaHoje) {
  // 28 d from a moulding day without hour closes at 30/03 23:59:59.
  const auto j = ti::janela(MOLDAGEM, std::nullopt, 28);
  ASSERT_TRUE(j);
  EXPECT_EQ(j->fim, QDateTime(QDate(2026, 3, 30), QTime(23, 59, 59, 999)));
  struct Caso {
    QDateTime agora;
    bool fecha;
  } casos[] = {
      {QDateTime(QDate(2026, 3, 29), QTime(23, 0)), false},  // the planned day: still tomorrow
      {QDateTime(QDate(2026, 3, 30), QTime(0, 0)), true},
      {QDateTime(QDate(2026, 3, 30), QTime(23, 59, 59)), true},
      {QDateTime(QDate(2026, 3, 31), QTime(0, 0)), false},  // closed
  };
  for (const Caso& c : casos)
    EXPECT_EQ(ti::fecha_hoje(*j, c.agora), c.fecha) << c.agora.toString().toStdString();

  // With the hour known, a window that closed earlier today is no longer marked.
  const auto j1 = ti::janela(MOLDAGEM, QTime(9, 0), 1);
  ASSERT_TRUE(j1);
  EXPECT_TRUE(ti::fecha_hoje(*j1, QDateTime(QDate(2026, 3, 2), QTime(9, 30))));
  EXPECT_FALSE(ti::fecha_hoje(*j1, QDateTime(QDate(2026, 3, 2), QTime(9, 31))));
}

TEST(ToleranciaIdade, TextosDaIdade) {
  EXPECT_EQ(ti::texto_idade(duracao_ms(26, 4, 59)), "26 d 4 h");
  EXPECT_EQ(ti::texto_idade(duracao_ms(0, 23, 20), true), "0 d 23 h 20 min");
  EXPECT_EQ(ti::texto_idade(duracao_ms(100, 0, 0)), "100 d 0 h");
  EXPECT_EQ(ti::texto_idade(-duracao_ms(1, 2, 0)), "-1 d 2 h");
  EXPECT_EQ(ti::texto_idade_planejada(1), "24 horas");
  EXPECT_EQ(ti::texto_idade_planejada(28), "28 dias");
}

}  // namespace
}  // namespace korva
