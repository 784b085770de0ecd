'use strict';

// The page's offer to convert a dropped or chosen file that the
// presentation would refuse, or take otherwise than one would think: a
// picture the browser decodes becomes its GIF87a, a sound its 8-bit WAV,
// through the conversion module (convert.js, convert.wasm), which is
// fetched only when a person asks for a conversion. The converted file
// replaces the dropped one for the next run and can be downloaded.
window.morvoConvert = (() => {
  // Browsers resample decoded sound to their context's rate: one common in
  // sound files, from which the module resamples to the presentation's.
  const kDecodeRate_hz = 44100;
  // What the module's memory holds with room to spare: the native
  // decoder's limit for pictures, and for sounds about 25 minutes of
  // stereo at 44.1 kHz.
  const kMostPixels = 100e6;
  const kMostSamples = 128e6;
  let loading = null;

  function loadModule() {
    if (!loading) {
      loading = new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = 'convert.js';
        script.onload = () => createMorvoConvert().then(resolve, reject);
        script.onerror = () => reject(new Error('convert.js could not be loaded'));
        document.head.append(script);
      }).catch((error) => {
        loading = null;
        throw error;
      });
    }
    return loading;
  }

  function copyIn(module, bytes) {
    const at = module._malloc(Math.max(1, bytes.byteLength));
    if (!at) throw new Error('the page has no memory for it');
    module.HEAPU8.set(new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength), at);
    return at;
  }

  function errorOf(module) {
    const at = module._convert_error();
    return new TextDecoder().decode(module.HEAPU8.subarray(at, module.HEAPU8.indexOf(0, at)));
  }

  function outcome(module, made) {
    if (!made) throw new Error(errorOf(module) || 'it could not be converted');
    const at = module._convert_file();
    return module.HEAPU8.slice(at, at + module._convert_file_length());
  }

  async function convertPicture(module, bytes, dither) {
    let bitmap;
    try {
      bitmap = await createImageBitmap(new Blob([bytes]),
        { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
    } catch {
      throw new Error('the browser decodes no picture from it');
    }
    if (bitmap.width * bitmap.height > kMostPixels) {
      bitmap.close();
      throw new Error('the picture is larger than 100 megapixels');
    }
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const { data, width, height } = context.getImageData(0, 0, bitmap.width, bitmap.height);
    bitmap.close();
    const at = copyIn(module, data);
    const made = module._convert_picture(at, width, height, dither ? 1 : 0);
    module._free(at);
    const file = outcome(module, made);
    return { file, summary: `320x200 in ${module._convert_colours()} colours` };
  }

  async function convertSound(module, bytes) {
    // A PCM WAV the module reads itself, into the samples the native
    // decoder gives; any other sound the browser decodes.
    if (bytes.length > 4 * kMostSamples) throw new Error('the sound is too long for the page to convert');
    let at = copyIn(module, bytes);
    let made = module._convert_wav(at, bytes.length);
    module._free(at);
    if (!made && !errorOf(module)) {
      let decoded;
      try {
        decoded = await new OfflineAudioContext(1, 1, kDecodeRate_hz).decodeAudioData(bytes.slice().buffer);
      } catch {
        throw new Error('the browser decodes no sound from it');
      }
      const channels = decoded.numberOfChannels;
      const frames = decoded.length;
      if (frames * channels > kMostSamples) throw new Error('the sound is too long for the page to convert');
      const samples = new Float32Array(frames * channels);
      for (let c = 0; c < channels; ++c) {
        const channel = decoded.getChannelData(c);
        for (let i = 0; i < frames; ++i) samples[i * channels + c] = channel[i];
      }
      at = copyIn(module, samples);
      made = module._convert_samples(at, frames, channels, decoded.sampleRate);
      module._free(at);
    }
    const file = outcome(module, made);
    return { file, summary: `8-bit unsigned mono at 11025 Hz, ${module._convert_seconds().toFixed(2)} s` };
  }

  // The line of one offered file in `panel`: why the presentation refuses
  // it (`reason`) or what it makes of it (`notes`), what it takes, and a
  // button that converts it; `use` is given the converted file's bytes and
  // the name it is shown by.
  function offer(panel, { target, picture, file, reason, notes, accepted, use }) {
    const line = document.createElement('p');
    line.className = 'convert-offer';
    line.dataset.target = target;
    const text = document.createElement('span');
    const verb = picture ? 'shown' : 'played';
    const verdict = reason ? `would not be ${verb}: ${reason}` : `is ${verb}, but ${notes.join('; ')}`;
    text.textContent = `${file.name} ${verdict}. The presentation takes ${accepted}.`;
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = `convert to ${target}`;
    line.append(text, ' ', button);
    let dither = null;
    if (picture) {
      const label = document.createElement('label');
      dither = document.createElement('input');
      dither.type = 'checkbox';
      label.append(dither, ' dither');
      line.append(' ', label);
    }
    button.addEventListener('click', async () => {
      button.disabled = true;
      text.textContent = `converting ${file.name}…`;
      try {
        const module = await loadModule();
        const made = picture
          ? await convertPicture(module, file.bytes, dither.checked)
          : await convertSound(module, file.bytes);
        const link = document.createElement('a');
        link.className = 'convert-download';
        link.href = URL.createObjectURL(new Blob([made.file], { type: picture ? 'image/gif' : 'audio/wav' }));
        link.download = target;
        link.textContent = `download ${target}`;
        text.textContent = `${target} made from ${file.name}: ${made.summary}. `;
        line.replaceChildren(text, link);
        // A file dropped for the same target meanwhile has taken its place.
        if (line.isConnected) use(made.file, `${file.name}, converted`);
      } catch (error) {
        // A module that failed partway (out of memory, say) may be left in
        // any state: the next conversion loads it afresh.
        loading = null;
        text.textContent = `${file.name} could not be converted: ${error.message}. `;
        button.disabled = false;
        line.replaceChildren(text, button);
      }
    });
    panel.append(line);
  }

  // Takes back the offer for `target`, which a newer file replaces.
  function withdraw(panel, target) {
    for (const line of panel.querySelectorAll('.convert-offer')) {
      if (line.dataset.target !== target) continue;
      const link = line.querySelector('.convert-download');
      if (link) URL.revokeObjectURL(link.href);
      line.remove();
    }
  }

  return { offer, withdraw };
})();
