// The group report's contents over real database files: who joins the group, its kind and title,
// the paver checks, every table's texts and the characteristic values of paving and masonry
// blocks.
#include <gtest/gtest.h>

#include "grupo_teste.h"
#include "reports/laudo_conjunto.h"
#include "reports/laudo_formato.h"
#include "storage/gerenciamento_historico.h"

namespace korva::laudo {
namespace {

using teste::ensaio_grupo;
using teste::salvar;

// Gives an empty text when nothing is thrown, so comparing the result with an expected message
// also fails if the call succeeds.
QString mensagem_de(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

// The helpers save their samples in order and return the ids in that order, so ids[0] is P-1, B-1
// or CP-1. Tests that repeat a scenario open a further data folder inside the loop.
class GrupoLaudoTeste : public ::testing::Test {
 protected:
  teste::PastaDadosGrupo pasta_;

  // Paving blocks of the common group, one per strength.
  std::vector<long long> pavers(const std::vector<double>& mpas, const QString& modo = "avancado",
                                const std::function<void(DadosPaver&, int)>& ajuste = {}) {
    std::vector<long long> ids;
    for (int i = 0; i < int(mpas.size()); ++i) {
      RegistroSalvar r =
          ensaio_grupo("Piso intertravado", QStringLiteral("P-%1").arg(i + 1), mpas[i], modo);
      // Only advanced tests get a paver record; the quick ones are saved without it, and that
      // changes the kind of group they form.
      if (modo == "avancado") {
        DadosPaver p = teste::paver_80();
        // Runs on the filled sample record just before saving, with the index from zero: i == 4 is
        // P-5.
        if (ajuste) ajuste(p, i);
        r.especificos.paver = p;
      }
      ids.push_back(salvar(r));
    }
    return ids;
  }

  std::vector<long long> blocos(const std::vector<double>& mpas,
                                std::optional<double> especificada) {
    std::vector<long long> ids;
    for (int i = 0; i < int(mpas.size()); ++i) {
      RegistroSalvar r = ensaio_grupo("Bloco 14", QStringLiteral("B-%1").arg(i + 1), mpas[i]);
      r.ensaio.resistencia_especificada = especificada;
      r.especificos.bloco = teste::bloco_14();
      ids.push_back(salvar(r));
    }
    return ids;
  }

  std::vector<long long> cilindros(int n) {
    std::vector<long long> ids;
    for (int i = 0; i < n; ++i) {
      // Strengths rise by one from 25 MPa, so six cylinders go from 25 to 30 and their statistics
      // are easy to work out by hand.
      RegistroSalvar r = ensaio_grupo("CP 10x20", QStringLiteral("CP-%1").arg(i + 1), 25.0 + i);
      r.especificos.cp = teste::cp_10x20();
      ids.push_back(salvar(r));
    }
    return ids;
  }
};

TEST_F(GrupoLaudoTeste, PaverDaNormaDaFpk35ConformeEAvaliacaoDimensional) {
  // Only P-5 is outside the dimensional tolerance; its strength is as good as the others'.
  const auto ids = pavers({36, 37, 38, 40, 41, 42}, "avancado",
                          [](DadosPaver& p, int i) { p.dimensoes_conformes = i != 4; });
  // The group is formed from its third member, yet the table still lists the pavers in the order
  // saved, with P-5 in the fifth row.
  const GrupoLaudo grupo = formar_grupo(ids[2]);
  ASSERT_EQ(grupo.tipo, TipoGrupo::Paver);
  const auto itens = carregar_dados_paver_grupo(grupo);
  const auto resultados = resultados_paver_grupo(grupo, itens);
  ASSERT_EQ(resultados.tabela.linhas.size(), 6u);
  // The sample load is 0.8 tf per MPa, so 41 MPa gives 32.8 tf, or 321658.1 N. That force over the
  // area shown would not give 41 MPa: the table prints the stored strength and does not derive it
  // again.
  EXPECT_EQ(resultados.tabela.linhas[4],
            QStringList({"P-5", "3712,4", "200,3 × 100,1 × 80,2", "1,00", "5674,5",
                         QString::number(41 * 0.8 * 9.80665 * 1000, 'f', 1).replace('.', ','),
                         "41,0", "NC"}));

  const ResumoGrupo resumo = resumo_caracteristico_paver(resultados.resistencias, itens.front());
  ASSERT_TRUE(resumo.disponivel && resumo.tabela);
  // With six pieces the first estimate is twice the mean of the two lowest less the third: 2 ×
  // 36.5 - 38 = 35,0. The second is 0,89 × 36 = 32,0. The larger one counts, and being equal to
  // the minimum of 35,0 is enough to conform.
  EXPECT_EQ(resumo.tabela->linhas.front(),
            QStringList({"6", "0,89", "35,0 MPa", "32,0 MPa", "35,0 MPa", "35,0 MPa", "CONFORME"}));
  // The dimensional verdict is separate from the strength verdict: one piece out of tolerance
  // changes this note but leaves CONFORME in the summary above.
  EXPECT_EQ(nota_pos_resumo(grupo),
            QStringLiteral("Avaliação dimensional da amostra: NÃO CONFORME · 1 peça(s) com "
                           "desvio."));

  // The quantity is passed in by the caller, not counted from the base test or the paver record.
  const auto ident = linhas_grupo_identificacao_paver(grupo.base, itens.front(), 6);
  EXPECT_EQ(ident[2],
            QStringList({"Classe / modelo", "PI-CS-TV-80 · Retangular", "Quantidade", "6"}));
  EXPECT_EQ(ident[3][1], "200,0 × 100,0 × 80,0 mm");
  EXPECT_EQ(ident[3][3], "5674,50 mm²");
  EXPECT_EQ(ident[4][1], "35,0 MPa");
}

TEST_F(GrupoLaudoTeste, PaverComMenosDeSeisNaoDeclaraConformidade) {
  const auto ids = pavers({36, 37, 38, 40, 41});
  const GrupoLaudo grupo = formar_grupo(ids[0]);
  const auto itens = carregar_dados_paver_grupo(grupo);
  const ResumoGrupo resumo =
      resumo_caracteristico_paver(resultados_paver_grupo(grupo, itens).resistencias, itens[0]);
  // The number of pieces decides this, not their strength: each of the five is above the minimum
  // of 35 MPa. No table is given, and the standard rows state the reason instead.
  EXPECT_FALSE(resumo.disponivel);
  EXPECT_FALSE(resumo.tabela);
  EXPECT_EQ(resumo.linhas_padrao[0],
            QStringList({"Quantidade", "5", "Resultado característico", "NÃO DISPONÍVEL"}));
  EXPECT_EQ(resumo.linhas_padrao[1],
            QStringList({"Motivo", "São necessárias pelo menos 6 peças para calcular o fpk,est.",
                         "Critério mínimo", "35,0 MPa"}));
  EXPECT_TRUE(resumo.paragrafo.startsWith("O relatório registra os resultados individuais"));
  // The dimensional note does not depend on the characteristic value, so it is still given with
  // fewer than six pieces.
  EXPECT_EQ(nota_pos_resumo(grupo), "Avaliação dimensional da amostra: CONFORME.");
}

TEST_F(GrupoLaudoTeste, PaversIncompativeisOuSemRegistroSaoRecusados) {
  const QString diferentes =
      "O grupo contém pavers com classe, modelo, dimensões nominais, placa ou critério de "
      "resistência diferentes. Gere relatórios separados.";
  // Each case changes one field of the third paver only. Removing the strength criterion counts as
  // a difference too, as the other two still have one.
  struct Caso {
    const char* nome;
    std::function<void(DadosPaver&)> ajuste;
  } casos[] = {
      {"espessura", [](DadosPaver& p) { p.espessura_nominal_mm = 100.0; }},
      {"placa", [](DadosPaver& p) { p.diametro_placa_mm = 85.4; }},
      {"instalacao", [](DadosPaver& p) { p.instalacao_antecipada = true; }},
      {"criterio ausente", [](DadosPaver& p) { p.resistencia_minima_aplicavel_mpa.reset(); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Without it, formar_grupo would also gather the pavers saved by the earlier cases, because
    // they share the same group data.
    teste::PastaDadosGrupo pasta;  // a database of the case's own
    const auto ids = pavers({36, 37, 38}, "avancado", [&](DadosPaver& p, int i) {
      if (i == 2) c.ajuste(p);
    });
    // Forming the group does not look at these differences and must succeed here; the refusal
    // comes later, when the paver records are loaded.
    const GrupoLaudo grupo = formar_grupo(ids[0]);
    EXPECT_EQ(mensagem_de([&] { carregar_dados_paver_grupo(grupo); }), diferentes);
  }

  // A member saved without its paver record (an older version) names itself.
  const auto ids = pavers({36, 37});
  // Shares the group data of the two pavers above and so joins them, but its paver record is left
  // empty.
  RegistroSalvar sem = ensaio_grupo("Piso intertravado", "P-velho", 39.0);
  salvar(sem);
  EXPECT_EQ(mensagem_de([&] { carregar_dados_paver_grupo(formar_grupo(ids[0])); }),
            "A amostra P-velho não possui os dados de paver da versão 1.0.2.");
}

TEST_F(GrupoLaudoTeste, BlocosDaNormaDaoFbkESituacao) {
  // With six blocks the estimates are 2 × 5.1 - 5.4 = 4,80 and 0,89 × 5.0 = 4,45. With eight, the
  // three lowest and the fourth give 2 × 4.233 - 5.0 = 3,47, and 0,93 × 4.0 gives 3,72. The larger
  // is compared with the specified strength: 3,72 is below 4.0 and fails, and without a specified
  // strength the verdict is "-".
  struct Caso {
    std::vector<double> mpas;
    std::optional<double> especificada;
    QStringList esperado;
  } casos[] = {
      {{5.0, 5.2, 5.4, 5.6, 5.8, 6.0},
       4.0,
       {"6", "3", "0,89", "4,80 MPa", "4,45 MPa", "4,80 MPa", "CONFORME"}},
      {{5.0, 5.2, 5.4, 5.6, 5.8, 6.0},
       std::nullopt,
       {"6", "3", "0,89", "4,80 MPa", "4,45 MPa", "4,80 MPa", "-"}},
      {{4.0, 4.1, 4.6, 5.0, 5.5, 6.0, 6.2, 6.4},
       4.0,
       {"8", "4", "0,93", "3,47 MPa", "3,72 MPa", "3,72 MPa", "NÃO CONFORME"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.esperado.join(' ').toStdString());
    // Each case needs an empty database: the blocks of the previous one would join the group and
    // change both the quantity and the estimates.
    teste::PastaDadosGrupo pasta;
    const auto ids = blocos(c.mpas, c.especificada);
    const GrupoLaudo grupo = formar_grupo(ids.back());
    ASSERT_EQ(grupo.tipo, TipoGrupo::Bloco);
    const auto resultados = resultados_grupo(grupo);
    EXPECT_EQ(resultados.tabela.cabecalho[2], "C × L × H médios (mm)");
    // The fifth value is the load, again 0.8 tf per MPa, and the last is the stored strength.
    EXPECT_EQ(resultados.tabela.linhas[0],
              QStringList({QString::number(ids[0]), "B-1", "390,0 × 140,0 × 190,0", "54600,0",
                           numero_br(c.mpas[0] * 0.8), numero_br(c.mpas[0])}));
    // The specified strength is taken from the base test, the one the group was formed from.
    const ResumoGrupo resumo = resumo_caracteristico_bloco(resultados.resistencias, grupo.base);
    ASSERT_TRUE(resumo.disponivel && resumo.tabela);
    EXPECT_EQ(resumo.tabela->linhas.front(), c.esperado);
    EXPECT_TRUE(nota_pos_resumo(grupo).isEmpty());  // no statistics note for blocks
  }

  // Five blocks: the general summary of the strengths and the reason.
  const auto ids = blocos({5.0, 5.2, 5.4, 5.6, 5.8}, 4.0);
  const GrupoLaudo grupo = formar_grupo(ids[0]);
  const ResumoGrupo resumo =
      resumo_caracteristico_bloco(resultados_grupo(grupo).resistencias, grupo.base);
  // Unlike pavers, too few blocks still get a table, holding quantity, mean, lowest and highest;
  // disponivel being false is what tells it from the characteristic one. Here the mean is 27.0 / 5
  // = 5,40.
  EXPECT_FALSE(resumo.disponivel);
  ASSERT_TRUE(resumo.tabela);
  EXPECT_EQ(resumo.tabela->linhas.front(), QStringList({"5", "5,40 MPa", "5,00 MPa", "5,80 MPa"}));
  EXPECT_EQ(resumo.paragrafo, "São necessários pelo menos 6 blocos para calcular o fbk,est.");
}

TEST_F(GrupoLaudoTeste, CilindrosCincoSemDesvioSeisComDesvioENota) {
  const auto ids = cilindros(6);
  // Archiving the sixth cylinder leaves five active ones for the first pass; the second pass
  // restores it. The loop must therefore run 5 before 6.
  gerenciamento_historico::arquivar_ensaio(ids[5]);
  for (const int n : {5, 6}) {
    SCOPED_TRACE(n);
    if (n == 6) gerenciamento_historico::restaurar_ensaio(ids[5]);
    const GrupoLaudo grupo = formar_grupo(ids[0]);
    ASSERT_EQ(int(grupo.membros.size()), n);
    EXPECT_EQ(grupo.tipo, TipoGrupo::Geral);
    const auto resultados = resultados_grupo(grupo);
    // The third value is diameter by height, followed by their ratio, 200.10 / 100.05 = 2,000. The
    // load is 25 × 0.8 = 20,00 tf.
    EXPECT_EQ(resultados.tabela.linhas[0],
              QStringList({QString::number(ids[0]), "CP-1", "100,05 × 200,10", "2,000", "1,000",
                           "20,00", "25,00"}));
    const TabelaLista resumo = tabela_resumo(resultados.resistencias, n);
    if (n == 5) {
      EXPECT_EQ(resumo.cabecalho,
                QStringList({"Quantidade", "Média", "Menor resultado", "Maior resultado"}));
      EXPECT_EQ(resumo.linhas[0], QStringList({"5", "27,00 MPa", "25,00 MPa", "29,00 MPa"}));
      EXPECT_TRUE(nota_pos_resumo(grupo).isEmpty());
    } else {
      EXPECT_EQ(resumo.cabecalho[2], "Desvio-padrão");
      // The squared differences from 27.5 add up to 17.5. Divided by n - 1 = 5, they give 3.5,
      // whose root is 1,87; dividing by 6 would give 1,71.
      EXPECT_EQ(resumo.linhas[0],
                QStringList({"6", "27,50 MPa", "1,87 MPa", "25,00 MPa", "30,00 MPa"}));
      // The statistics note comes with the deviation: both are absent with five results and
      // present with six.
      EXPECT_EQ(nota_pos_resumo(grupo), NOTA_ESTATISTICA);
    }
  }
}

TEST_F(GrupoLaudoTeste, QuantidadeDoGrupoEResistenciasPresentes) {
  // A member without a strength counts in the quantity but not in the statistics.
  auto ids = cilindros(2);
  // Has neither a strength nor a cylinder record, so its row shows a dash in each column after the
  // sample number.
  RegistroSalvar sem = ensaio_grupo("CP 10x20", "CP-x", std::nullopt);
  ids.push_back(salvar(sem));
  const GrupoLaudo grupo = formar_grupo(ids[0]);
  const auto resultados = resultados_grupo(grupo);
  EXPECT_EQ(resultados.resistencias.size(), 2u);
  EXPECT_EQ(resultados.tabela.linhas[2],
            QStringList({QString::number(ids[2]), "CP-x", "-", "-", "-", "-", "-"}));
  // The quantity is the argument, 3, while the mean, lowest and highest come from the two
  // strengths present: (25 + 26) / 2 = 25,50.
  EXPECT_EQ(tabela_resumo(resultados.resistencias, 3).linhas[0],
            QStringList({"3", "25,50 MPa", "25,00 MPa", "26,00 MPa"}));
  EXPECT_EQ(linhas_grupo_identificacao(grupo.base, 3)[2],
            QStringList({"Data do ensaio", "10/12/2026", "Quantidade", "3"}));
}

TEST_F(GrupoLaudoTeste, ModoRapidoEGrupoGeralETituloDeRelatorio) {
  const auto ids = pavers({36, 37, 38}, "rapido");
  const GrupoLaudo grupo = formar_grupo(ids[1]);
  // These are paving blocks too, but quick tests carry no paver record and are reported through
  // the general table.
  EXPECT_EQ(grupo.tipo, TipoGrupo::Geral);
  EXPECT_EQ(classificar_grupo(grupo).titulo, "RELATÓRIO DE ENSAIO CONJUNTO");
  EXPECT_EQ(classificar_grupo(grupo).tipo_arquivo, "Relatorio_Conjunto");
  const auto resultados = resultados_grupo(grupo);
  EXPECT_EQ(resultados.tabela.cabecalho,
            QStringList({"ID", "Amostra", "Moldagem", "Idade", "Carga tf", "Forca kN", "MPa"}));
  EXPECT_EQ(resultados.tabela.linhas[0][2], "12/11/2026");
  // The age in days between the moulding on 12/11/2026 and the test on 10/12/2026.
  EXPECT_EQ(resultados.tabela.linhas[0][3], "28 d");
  // The advanced tests of the same sample are another group.
  pavers({40, 41});
  // Sample type, client and site are the same, so the mode alone keeps the two new pavers out.
  EXPECT_EQ(formar_grupo(ids[0]).membros.size(), 3u);
}

TEST_F(GrupoLaudoTeste, GrupoCompletoEmModoAvancadoELaudoTecnico) {
  const auto ids = pavers({36, 37, 38});
  {
    sql::Conexao c = banco::conectar();
    // There is no WHERE, so each member gets a rate, which a group needs to count as complete. The
    // block closes the connection before the group is read.
    c.executar("UPDATE ensaios SET taxa_media_mpa_s = 0.6");
  }
  ClassificacaoGrupo c = classificar_grupo(formar_grupo(ids[0]));
  EXPECT_TRUE(c.completo);
  EXPECT_EQ(c.titulo, "LAUDO TÉCNICO DE ENSAIO CONJUNTO — CONFORME " + c.referencia);
  // The title above is compared with this same reference, so an empty one would pass there
  // unnoticed.
  EXPECT_FALSE(c.referencia.isEmpty());
  EXPECT_EQ(c.tipo_arquivo, "Laudo_Tecnico_Conjunto");
  // One member without the rate record makes the whole group a plain report.
  {
    sql::Conexao con = banco::conectar();
    con.preparar("UPDATE ensaios SET taxa_media_mpa_s = NULL WHERE id = ?1")
        .vincular(1, ids[2])
        .executar();
  }
  // The group has to be formed again, because the earlier one holds the values read before the
  // update.
  c = classificar_grupo(formar_grupo(ids[0]));
  EXPECT_FALSE(c.completo);
  EXPECT_EQ(c.titulo, "RELATÓRIO DE ENSAIO CONJUNTO");
}

TEST_F(GrupoLaudoTeste, ArquivadoNaoEntraEBaseAusenteOuArquivadaFalha) {
  const auto ids = cilindros(3);
  gerenciamento_historico::arquivar_ensaio(ids[1]);
  // Archived tests are left out without an error, and the remaining ids keep the order in which
  // they were saved.
  EXPECT_EQ(formar_grupo(ids[0]).ids(), (std::vector<long long>{ids[0], ids[2]}));
  EXPECT_EQ(mensagem_de([] { formar_grupo(9999); }), "Ensaio não encontrado.");
  // Alone in an archived group: nothing active to report.
  gerenciamento_historico::arquivar_ensaio(ids[0]);
  gerenciamento_historico::arquivar_ensaio(ids[2]);
  // The row still exists, so the message differs from that of an unknown id: the group is found
  // but has no active member.
  EXPECT_EQ(mensagem_de([&] { formar_grupo(ids[0]); }),
            "Nenhum ensaio encontrado para este grupo.");
}

TEST_F(GrupoLaudoTeste, RastreabilidadeObservacoesEAmostras) {
  // The blanks around the number are there to be trimmed: the tables and the label of the
  // observation must show "CP-1".
  RegistroSalvar a = ensaio_grupo("CP 10x20", " CP-1 ", 25.0);
  a.ensaio.taxa_min_referencia = 0.3;
  a.ensaio.taxa_max_referencia = 0.8;
  a.ensaio.taxa_media_mpa_s = 0.456;
  a.ensaio.percentual_tempo_faixa = 93.25;
  a.ensaio.observacoes = "  Ruptura cônica.  ";
  RegistroSalvar b = ensaio_grupo("CP 10x20", "", 26.0);
  // Only the lower limit is set. A range needs both ends, so this row shows "-" and not half a
  // range.
  b.ensaio.taxa_min_referencia = 0.3;
  b.ensaio.observacoes = "   ";
  const long long ia = salvar(a);
  salvar(b);
  const GrupoLaudo grupo = formar_grupo(ia);
  // One member with rate data is enough for the group to have the table; the other still gets a
  // row of dashes.
  EXPECT_TRUE(tem_rastreabilidade(grupo));
  const TabelaLista t = tabela_rastreabilidade_grupo(grupo);
  // 0.456 is rounded to 0,46. 93.25 is held exactly in binary and so is a true tie at one decimal;
  // it goes to the even digit, 93,2.
  EXPECT_EQ(t.linhas[0], QStringList({"CP-1", "0,30 - 0,80", "0,46", "93,2%"}));
  EXPECT_EQ(t.linhas[1], QStringList({"-", "-", "-", "-"}));
  const auto obs = observacoes_grupo(grupo);
  // An observation made only of blanks counts as none, so the second sample adds no entry.
  ASSERT_EQ(obs.size(), 1u);
  EXPECT_EQ(obs[0].rotulo, "Amostra CP-1:");
  EXPECT_EQ(obs[0].texto, "Ruptura cônica.");
  // A sample without a number stays in the list as "-", which keeps one entry per member.
  EXPECT_EQ(amostras_grupo(grupo), QStringList({"CP-1", "-"}));
}

TEST(GrupoLaudo, ChaveDoHistoricoIgnoraCaixaEBrancos) {
  RegistroEnsaio a = ensaio_grupo("CP 10x20", "1", 20.0).ensaio;
  RegistroEnsaio b = a;
  // Differs from the original only in capitals and in blanks at the ends, which the key ignores.
  // The mode, changed below, is part of the key and separates the groups.
  b.cliente = "  CONSTRUTORA alfa ";
  b.obra = "obra sul";
  EXPECT_EQ(chave_grupo(a), chave_grupo(b));
  b.modo_ensaio = "rapido";
  EXPECT_NE(chave_grupo(a), chave_grupo(b));
  RegistroEnsaio nulo;
  // Null fields become empty texts and keep their places, so keys always have six parts and can be
  // compared part by part.
  EXPECT_EQ(chave_grupo(nulo), QStringList({"", "", "", "", "", ""}));
}

TEST(GrupoLaudo, EquipamentoDaAutenticacao) {
  const Json p1{{"modelo", "TRL 100t"}, {"numero_serie", "S-1"}};
  const Json p2{{"modelo", "TRL 200t"}, {"numero_serie", "S-2"}};
  const Json sem_serie{{"modelo", "Antiga"}, {"numero_serie", "  "}};
  // A single profile is passed on unchanged, and an empty list gives no equipment at all.
  EXPECT_EQ(equipamento_autenticacao({p1}), p1);
  EXPECT_FALSE(equipamento_autenticacao({}));
  // With several profiles the model becomes a fixed text and the serial numbers are joined in list
  // order. The blank serial and the missing profile are skipped, leaving no stray comma.
  const auto varios = equipamento_autenticacao({p1, sem_serie, p2, std::nullopt});
  ASSERT_TRUE(varios);
  EXPECT_EQ((*varios)["modelo"], "Múltiplos equipamentos");
  EXPECT_EQ((*varios)["numero_serie"], "S-1, S-2");
}

}  // namespace
}  // namespace korva::laudo
