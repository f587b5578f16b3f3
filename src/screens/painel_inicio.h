#pragma once
// What the home dashboard writes, as plain data: the company, press-profile and press lines, the
// schedule badge and the next samples, and the colour mixing of the press picture's lamp and halo.
// The screen only puts these on its widgets.
#include <QString>
#include <vector>

#include "base/arquivo_json.h"
#include "base/paleta.h"
#include "storage/agenda_amostras.h"

namespace korva::painel_inicio {

// base + (alvo - base) * t per channel, t clamped to 0..1, rounded half to even: "#RRGGBB".
QString misturar_cor_hex(const QString& base, const QString& alvo, double t);

struct BlocoEmpresa {
  QString nome;
  QString nome_cor;
  QString detalhes;
  TextoCor selo;  // "CONFIGURADO" / "PENDENTE"
  QString botao;
};
BlocoEmpresa bloco_empresa(const Json& perfil);

struct BlocoPerfil {
  QString texto;
  QString cor;
  QString botao;
};
BlocoPerfil bloco_perfil_equipamento(const Json& perfil);

// The press card's model line and the line below it.
struct LinhasPrensa {
  QString modelo;
  QString info;
};
LinhasPrensa linhas_prensa(const Json& perfil);
// The model whose picture the card shows (empty when the profile names no press).
QString modelo_imagem(const Json& perfil);

// The schedule badge of the header.
TextoCor selo_agenda(const agenda_amostras::ResumoAgenda& r);
inline constexpr const char* SELO_AGENDA_INDISPONIVEL = "AGENDA INDISPONÍVEL";

struct LinhaAmostra {
  QString titulo;
  QString detalhe;
  TextoCor status;
};
// The rows of "Próximas amostras" from the schedule's list in its order: at most four, only
// samples still waiting; one "EM DIA" row when none waits.
std::vector<LinhaAmostra> proximas_amostras(const std::vector<agenda_amostras::ItemAgenda>& itens);
inline constexpr int LINHAS_AMOSTRAS = 4;
// A late sample's status: COR_VERMELHO reads below 4.5 : 1 on the rows' lighter card.
inline constexpr const char* COR_ATRASADO = "#EE6465";

// The background under the dashboard for a `tamanho` (both sides at least 80 px, else a null
// image): `foto` scaled to cover it (Lanczos) and cropped to its centre, a dark overlay of
// RGBA(6, 9, 13, 195), the maker's logo at the top left and the product's at the top right
// (either may be null: skipped; both cropped to their opaque area).
QImage compor_fundo(const QImage& foto, const QImage& logo_kdx, const QImage& logo_korva,
                    QSize tamanho);
// The background picture of the resources folder `recursos`: the first of the candidates that
// exists, or empty.
QString caminho_fundo(const QString& recursos);

}  // namespace korva::painel_inicio
