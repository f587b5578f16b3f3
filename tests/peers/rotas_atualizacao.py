"""The update server's routes of the fake peer (hooked into nuvem_falsa.py).

Files of the state folder, read at every request:
  atualizacao/manifesto.json   the bytes GET /updates/stable answers, as they are (404 when absent)
  atualizacao/<nome>           the bytes GET /updates/instaladores/<nome> answers
Hostile behaviours of modo.json for these routes, beside the common ones:
  "mais_um"      the installer and one byte more, then the connection stays silent (`segundos`)
  "sem_tamanho"  the installer sent chunked, with no length announced
"""

import os
import time

MANIFESTO = "/updates/stable"
INSTALADORES = "/updates/instaladores/"


def _ler(caminho):
    try:
        with open(caminho, "rb") as f:
            return f.read()
    except OSError:
        return None


def _enviar_em_blocos(manipulador, dados):
    manipulador.send_response(200)
    manipulador.send_header("Content-Type", "application/octet-stream")
    manipulador.send_header("Transfer-Encoding", "chunked")
    manipulador.end_headers()
    for i in range(0, len(dados), 65536):
        bloco = dados[i:i + 65536]
        manipulador.wfile.write(b"%x\r\n%s\r\n" % (len(bloco), bloco))
    manipulador.wfile.flush()


def tratar(manipulador, caminho, regra):
    """Answers the update routes; False for any other path."""
    pasta = os.path.join(manipulador.estado, "atualizacao")
    if caminho == MANIFESTO:
        dados = _ler(os.path.join(pasta, "manifesto.json"))
        if dados is None:
            manipulador.responder(404, {"error": "Nenhum manifesto publicado."})
        else:
            manipulador.responder(200, dados)
        return True
    if not caminho.startswith(INSTALADORES):
        return False
    nome = caminho[len(INSTALADORES):]
    dados = _ler(os.path.join(pasta, nome)) if "/" not in nome and nome not in ("", "..") else None
    if dados is None:
        manipulador.responder(404, {"error": "Instalador desconhecido."})
        return True
    comportamento = regra.get("comportamento") if regra else None
    try:
        if comportamento == "mais_um":
            _enviar_em_blocos(manipulador, dados + b"X")
            time.sleep(float(regra.get("segundos", 60)))
            manipulador.close_connection = True
        elif comportamento == "sem_tamanho":
            _enviar_em_blocos(manipulador, dados)
            manipulador.wfile.write(b"0\r\n\r\n")
        else:
            manipulador.responder(200, dados, tipo="application/octet-stream")
    except OSError:
        manipulador.close_connection = True
    return True
