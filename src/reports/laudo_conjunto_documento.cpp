// The group report's drawing: the table contents of laudo_conjunto.cpp laid out with the report
// elements, and the whole document.
#include <QColor>
#include <algorithm>
#include <cmath>

#include "base/formato.h"
#include "reports/laudo_conjunto.h"
#include "reports/laudo_elementos.h"
#include "reports/laudo_formato.h"
#include "rules/resumo_controle_cp.h"
#include "storage/registro_relatorios.h"

namespace korva::laudo {

namespace {

using pdf::mm;

// Both layouts add up to 174 mm (36 + 51 + 36 + 51 and 39 + 48 + 39 + 48), so the identification
// tables come out equally wide. The paver one gives 3 mm more to each label column. Keep the total
// when changing a width.
const std::vector<double> COLUNAS_GERAL = {36, 51, 36, 51};
const std::vector<double> COLUNAS_PAVER = {39, 48, 39, 48};

// Leading of the list and summary tables in proportion to their print, as the styles' 7.5 / 9.
double entrelinha(double tamanho) { return tamanho * 1.2; }

// `estilo`, smaller when `texto` on one line is wider than `largura_pt`: a number split over two
// lines reads as two numbers.
pdf::Estilo estilo_que_cabe(const QString& texto, const pdf::Estilo& estilo, double largura_pt) {
  const double largura = pdf::largura_texto(texto, estilo.fonte, estilo.tamanho);
  // An empty text measures zero and would divide by zero below. A column without a known width
  // arrives here as 0. Both keep the style they came with.
  if (largura <= largura_pt || largura <= 0 || largura_pt <= 0) return estilo;
  // A little room for the layout's own rounding of the advances.
  const double tamanho = std::floor(estilo.tamanho * largura_pt / largura * 0.97 * 10.0) / 10.0;
  // The size is rounded down to a tenth of a point, so the rounding never makes the text wider
  // again. Example: a text 60 pt wide at size 8 in a 50 pt cell gives 8 * 50 / 60 * 0.97 = 6.47,
  // hence 6.4 with a leading of 7.68.
  return com_tamanho(estilo, tamanho, entrelinha(tamanho));
}

}  // namespace

pdf::BlocoPtr criar_tabela_lista(const TabelaLista& t) {
  const Estilos& s = ESTILOS();
  const EstiloTabela& e = t.estilo;
  const double fonte_valores = e.fonte_valores_pt > 0 ? e.fonte_valores_pt : e.fonte_pt;
  const pdf::Estilo cabecalho =
      com_tamanho(e.cabecalho_escuro ? s.cabecalho_escuro : s.tabela_negrito_centro, e.fonte_pt,
                  entrelinha(e.fonte_pt));
  // Values start out centred, in bold or not. This style is shared by all the cells, and the
  // exceptions by column are made on a copy in the loop below.
  const pdf::Estilo valores =
      com_tamanho(e.tudo_negrito ? s.tabela_negrito_centro : centrado(s.tabela), fonte_valores,
                  entrelinha(fonte_valores));

  pdf::Tabela tab;
  tab.larguras_mm = t.larguras_mm;
  tab.grade_pt = e.grade_pt;
  tab.cor_grade = QColor(e.cor_grade);
  tab.margem_topo = tab.margem_base = e.margem_vertical_pt;
  tab.centrar_vertical = true;
  // The count runs from the top of the table, so it relies on the header being the first row
  // pushed into `linhas`.
  if (e.repetir_cabecalho) tab.linhas_cabecalho = 1;
  if (e.alternar_linhas) tab.fundos_alternados = {QColor(Qt::white), COR_LINHA_ALTERNADA};
  if (t.a_esquerda) tab.alinhamento = pdf::Alinhamento::esquerda;

  const QColor fundo_cabecalho(e.fundo_cabecalho);
  std::vector<pdf::Celula> linha;
  for (const QString& rotulo : t.cabecalho)
    linha.push_back(pdf::celula(pdf::escapar(rotulo), cabecalho, fundo_cabecalho));
  tab.linhas.push_back(std::move(linha));
  for (const QStringList& valores_linha : t.linhas) {
    std::vector<pdf::Celula> celulas;
    for (int c = 0; c < int(valores_linha.size()); ++c) {
      const QString& v = valores_linha[c];
      // `colunas_inteiras` and `colunas_esquerda` hold column indexes counted from 0. A column may
      // be in both: its value is then shrunk to fit and also left-aligned.
      const bool inteira = std::find(t.colunas_inteiras.begin(), t.colunas_inteiras.end(), c) !=
                           t.colunas_inteiras.end();
      // The room for the text is the column in points less the two side margins. A row with more
      // cells than there are widths gets 0 for the extra ones, which switches the shrinking off
      // instead of reading past the vector.
      const double largura =
          std::size_t(c) < t.larguras_mm.size()
              ? mm(t.larguras_mm[std::size_t(c)]) - tab.margem_esquerda - tab.margem_direita
              : 0.0;
      // The raw value is measured, not the escaped one: an escaped character is several characters
      // long in the markup but prints as one, and would shrink the text needlessly.
      pdf::Estilo estilo = inteira ? estilo_que_cabe(v, valores, largura) : valores;
      if (std::find(t.colunas_esquerda.begin(), t.colunas_esquerda.end(), c) !=
          t.colunas_esquerda.end())
        estilo.alinhamento = pdf::Alinhamento::esquerda;
      celulas.push_back(pdf::celula(pdf::escapar(v), estilo));
    }
    tab.linhas.push_back(std::move(celulas));
  }
  return pdf::tabela(std::move(tab));
}

pdf::BlocoPtr criar_tabela_controle_lote(const controle_cp::ControleLote& controle) {
  // Two columns, 45 + 129 = 174 mm, the same total width as the four-column tables.
  return tabela_padrao(linhas_controle_lote(controle), {45, 129}, {0});
}

pdf::BlocoPtr criar_tabela_grupo_identificacao(const RegistroEnsaio& ensaio_base, int quantidade) {
  return tabela_padrao(linhas_grupo_identificacao(ensaio_base, quantidade), COLUNAS_GERAL);
}

pdf::BlocoPtr criar_tabela_grupo_identificacao_paver(const RegistroEnsaio& ensaio_base,
                                                     const DadosPaver& dados_paver,
                                                     int quantidade) {
  return tabela_padrao(linhas_grupo_identificacao_paver(ensaio_base, dados_paver, quantidade),
                       COLUNAS_PAVER);
}

TabelaDesenhada criar_tabela_resultados_grupo(const GrupoLaudo& grupo) {
  ResultadosGrupo r = resultados_grupo(grupo);
  // The strengths travel with the drawn table because the summary is calculated from them; both
  // therefore come from one call of `resultados_grupo`.
  return {criar_tabela_lista(r.tabela), std::move(r.resistencias)};
}

TabelaDesenhada criar_tabela_resultados_paver_grupo(const GrupoLaudo& grupo,
                                                    const std::vector<DadosPaver>& itens) {
  ResultadosGrupo r = resultados_paver_grupo(grupo, itens);
  return {criar_tabela_lista(r.tabela), std::move(r.resistencias)};
}

pdf::BlocoPtr criar_tabela_resumo(const std::vector<std::optional<double>>& resistencias,
                                  int quantidade) {
  return criar_tabela_lista(tabela_resumo(resistencias, quantidade));
}

// Draws whichever parts the summary has, in a fixed order: table, standard rows, paragraph. The
// group is asked to stay together only when the result is not available.
pdf::BlocoPtr criar_resumo(const ResumoGrupo& resumo) {
  pdf::Blocos blocos;
  if (resumo.tabela) blocos.push_back(criar_tabela_lista(*resumo.tabela));
  if (!resumo.linhas_padrao.empty())
    blocos.push_back(tabela_padrao(resumo.linhas_padrao, COLUNAS_GERAL));
  if (!resumo.paragrafo.isEmpty()) {
    blocos.push_back(pdf::espaco(mm(1.5)));
    blocos.push_back(p(resumo.paragrafo, ESTILOS().normal));
  }
  // What is not available is explained right under its table.
  return pdf::grupo(std::move(blocos), !resumo.disponivel);
}

pdf::BlocoPtr criar_resumo_caracteristico_paver(
    const std::vector<std::optional<double>>& resistencias, const DadosPaver& dados_paver) {
  return criar_resumo(resumo_caracteristico_paver(resistencias, dados_paver));
}

pdf::BlocoPtr criar_resumo_caracteristico_bloco(
    const std::vector<std::optional<double>>& resistencias, const RegistroEnsaio& ensaio_base) {
  return criar_resumo(resumo_caracteristico_bloco(resistencias, ensaio_base));
}

pdf::BlocoPtr criar_nota_estatistica() { return p(NOTA_ESTATISTICA, ESTILOS().subtitulo); }

pdf::BlocoPtr criar_tabela_rastreabilidade_grupo(const GrupoLaudo& grupo) {
  return criar_tabela_lista(tabela_rastreabilidade_grupo(grupo));
}

// Works in two stages. Everything that depends only on the group is read, checked and drawn first;
// `montar` then receives the numbered record and assembles the pages, since the file name, title,
// header, footer and authentication need the number.
QString gerar_laudo_conjunto(long long id_ensaio) {
  const GrupoLaudo grupo = formar_grupo(id_ensaio);
  const RegistroEnsaio& base = grupo.base;
  const int quantidade = int(grupo.membros.size());
  const ClassificacaoGrupo classificacao = classificar_grupo(grupo);

  // The paver records are checked before a number is taken: a refused group uses none.
  std::vector<DadosPaver> itens_paver;
  // Stays empty for the other kinds of group, so `front()` may be used only in the paver branch
  // below.
  if (grupo.tipo == TipoGrupo::Paver) itens_paver = carregar_dados_paver_grupo(grupo);

  pdf::BlocoPtr identificacao, resultados, resumo;
  // In each branch the results come before the summary, which takes the strengths they return. The
  // order on paper is set in `montar`, not here.
  switch (grupo.tipo) {
    case TipoGrupo::Paver: {
      TabelaDesenhada r = criar_tabela_resultados_paver_grupo(grupo, itens_paver);
      resultados = r.tabela;
      // The first record can stand for the whole group because `carregar_dados_paver_grupo` has
      // refused groups whose class, model, dimensions, plate or criterion differ. It exists
      // because `formar_grupo` throws when there are no members.
      identificacao = criar_tabela_grupo_identificacao_paver(base, itens_paver.front(), quantidade);
      resumo = criar_resumo_caracteristico_paver(r.resistencias, itens_paver.front());
      break;
    }
    case TipoGrupo::Bloco: {
      TabelaDesenhada r = criar_tabela_resultados_grupo(grupo);
      resultados = r.tabela;
      identificacao = criar_tabela_grupo_identificacao(base, quantidade);
      resumo = criar_resumo_caracteristico_bloco(r.resistencias, base);
      break;
    }
    case TipoGrupo::Geral: {
      TabelaDesenhada r = criar_tabela_resultados_grupo(grupo);
      resultados = r.tabela;
      identificacao = criar_tabela_grupo_identificacao(base, quantidade);
      resumo = criar_tabela_resumo(r.resistencias, quantidade);
      break;
    }
  }

  std::vector<RegistroEnsaio> ensaios;
  ensaios.reserve(grupo.membros.size());
  for (const MembroGrupo& m : grupo.membros) ensaios.push_back(m.ensaio);
  const std::vector<GrupoEquipamento> equipamentos = agrupar_equipamentos(ensaios);

  // Read outside `montar`, so that a failure to read the control table stops the report before the
  // numbered stage begins.
  const std::optional<controle_cp::ControleLote> controle = controle_lote(grupo);

  const Json emissor = carregar_dados_emissor();
  // Captures the locals by reference, so it must run before this function returns. The document
  // and the section counter are created inside, so each call starts afresh.
  auto montar = [&](const RegistroRelatorio& registro) {
    DocumentoNumerado d;
    // The name is made of number, kind of document and batch, as in
    // `<number>_Laudo_Tecnico_Conjunto_<batch>.pdf`.
    d.caminho = PASTA_LAUDOS() + QLatin1Char('/') +
                registro_relatorios::numero_para_arquivo(registro.numero_relatorio) +
                QLatin1Char('_') + classificacao.tipo_arquivo + QLatin1Char('_') +
                parte_nome_arquivo(base.lote_traco) + QStringLiteral(".pdf");

    pdf::DocumentoPdf& doc = d.documento;
    doc.definir_titulo(registro.numero_relatorio + QStringLiteral(" - ") +
                       titulo_capitalizado(classificacao.titulo));
    doc.definir_autor(texto(emissor.value("nome_fantasia", Json())));
    doc.definir_desenhador_pagina(criar_desenhador_rodape(registro.numero_relatorio));

    // A short section keeps its heading; a long list lets it lead the first rows.
    auto secao_curta = [&doc](const QString& titulo, pdf::Blocos conteudo) {
      doc.adicionar(pdf::espaco(mm(3)));
      // The heading goes inside the kept group, so it cannot be left alone at the foot of a page.
      // `conteudo` is a copy, and the caller's list is not changed.
      conteudo.insert(conteudo.begin(), secao(titulo));
      doc.adicionar(pdf::grupo(std::move(conteudo), true));
    };
    auto secao_lista = [&doc](const QString& titulo, pdf::Blocos conteudo) {
      doc.adicionar(pdf::espaco(mm(3)));
      doc.adicionar(secao(titulo));
      doc.adicionar(conteudo);
    };

    doc.adicionar(criar_cabecalho(classificacao.titulo, registro));
    secao_curta(QStringLiteral("1. IDENTIFICAÇÃO DO LOTE / GRUPO"), {identificacao});
    secao_lista(QStringLiteral("2. RESULTADOS INDIVIDUAIS"), {resultados});

    pdf::Blocos bloco_resumo{resumo};
    const QString nota = nota_pos_resumo(grupo);
    if (!nota.isEmpty()) {
      bloco_resumo.push_back(pdf::espaco(mm(1.5)));
      // For a general group `nota` only decides whether the note appears; the printed text and its
      // smaller style come from `criar_nota_estatistica`. A paver verdict is printed from `nota`
      // itself.
      bloco_resumo.push_back(grupo.tipo == TipoGrupo::Geral ? criar_nota_estatistica()
                                                            : p(nota, ESTILOS().normal));
    }
    secao_curta(QStringLiteral("3. RESUMO DOS RESULTADOS"), bloco_resumo);

    pdf::Blocos tabelas_equipamento;
    for (const GrupoEquipamento& g : equipamentos) {
      // The gap goes only between tables, not before the first.
      if (!tabelas_equipamento.empty()) tabelas_equipamento.push_back(pdf::espaco(mm(2)));
      tabelas_equipamento.push_back(criar_tabela_equipamento(g.dados, g.amostras));
    }
    secao_lista(QStringLiteral("4. EQUIPAMENTO UTILIZADO"), tabelas_equipamento);

    // Sections 1 to 4 are always printed; the optional ones take the next free number, so no gap
    // shows. With traceability and observations but no lot control, they become 5 and 6; with all
    // three, 5, 6 and 7.
    int secao_seguinte = 5;
    if (controle)
      secao_curta(QStringLiteral("%1. ").arg(secao_seguinte++) + controle_cp::TITULO_CONTROLE_LOTE,
                  {criar_tabela_controle_lote(*controle)});
    if (tem_rastreabilidade(grupo))
      secao_lista(QStringLiteral("%1. RASTREABILIDADE DO CARREGAMENTO").arg(secao_seguinte++),
                  {criar_tabela_rastreabilidade_grupo(grupo), pdf::espaco(mm(1.5)),
                   p(NOTA_RASTREABILIDADE, ESTILOS().normal)});

    const std::vector<ObservacaoAmostra> observacoes = observacoes_grupo(grupo);
    if (!observacoes.empty()) {
      pdf::Blocos paragrafos;
      for (const ObservacaoAmostra& o : observacoes) {
        if (!paragrafos.empty()) paragrafos.push_back(pdf::espaco(mm(1)));
        // Label and text are escaped before they join the `<b>` markup. Both go into one `arg`
        // call because chained calls would replace a "%2" typed inside the first text.
        paragrafos.push_back(pdf::paragrafo(
            QStringLiteral("<b>%1</b> %2").arg(pdf::escapar(o.rotulo), pdf::escapar(o.texto)),
            ESTILOS().normal));
      }
      // The last numbered section, so the counter is not advanced. A numbered section added after
      // it would need the increment here.
      secao_lista(QStringLiteral("%1. OBSERVAÇÕES").arg(secao_seguinte), paragrafos);
    }

    doc.adicionar(pdf::espaco(mm(3)));
    doc.adicionar(criar_bloco_autenticacao(registro, TIPO_RELATORIO_CONJUNTO, amostras_grupo(grupo),
                                           equipamento_autenticacao_de(equipamentos)));
    return d;
  };
  // All the member ids go along with the document, not just the id the report was requested for.
  return emitir_documento_numerado(TIPO_RELATORIO_CONJUNTO, grupo.ids(), montar);
}

}  // namespace korva::laudo
